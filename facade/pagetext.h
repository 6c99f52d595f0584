#pragma once

#include <QDate>
#include <QString>

class QFontMetrics;

// The small text helpers the editors and list pages call on the facade: aligned columns, a
// resident's age, the creatinine clearance label and the file of a paper background.
namespace PageText {

// text followed by as many spaces as make it reach colWidth when measured with metrics (the
// count rounded up); the text alone when it is as wide or wider.
QString equalWidthText(const QString &text, double colWidth, const QFontMetrics &metrics);

// The completed years of life on today (dateOfBirth read as "dd/MM/yyyy"; a birthday not yet
// reached this year does not count), as decimal text. "N/A" when the date cannot be read.
QString residentAge(const QString &dateOfBirth, const QDate &today = QDate::currentDate());

// "N/A", the clearance, the date, or both joined by " , ". With convertDate the date is read as
// "yyyy-MM-dd" and shown as "MM/dd/yyyy" (a date that cannot be read counts as none).
QString clearanceText(const QString &crcl, const QString &crclLastDt, bool convertDate);

// The URL of the downloaded background image of a paper type version in formsDir (the file
// named after the code, with the extension its download had: ".jpg", ".png" or none); an empty
// text when there is none or when the code is not a plain file name.
QString paperImageUrl(const QString &formsDir, const QString &paperTypeVersionCode);

} // namespace PageText

#pragma once

#include <QDate>
#include <QString>

class QFontMetrics;

// The small text helpers the editors and list pages call on the facade: aligned columns, a
// resident's age and the creatinine clearance label.
namespace PageText {

// text followed by as many spaces as make it reach colWidth when measured with metrics (the
// count rounded up); the text alone when it is as wide or wider.
QString equalWidthText(const QString &text, double colWidth, const QFontMetrics &metrics);

// Whole years between the birth year (dateOfBirth read as "dd/MM/yyyy") and the year of today,
// as decimal text; month and day are not compared. "N/A" when the date cannot be read.
QString residentAge(const QString &dateOfBirth, const QDate &today = QDate::currentDate());

// "N/A", the clearance, the date, or both joined by " , ". With convertDate the date is read as
// "yyyy-MM-dd" and shown as "MM/dd/yyyy" (a date that cannot be read counts as none).
QString clearanceText(const QString &crcl, const QString &crclLastDt, bool convertDate);

} // namespace PageText

#pragma once

#include <QByteArray>
#include <QPoint>
#include <QString>

// The ink point string: the text of every ink file and of the upload field "file_data".
//
// Elements are separated by ","; a point is "x y" in page units (720 x 932), each number
// written with six significant digits in the shortest form. Every segment is stored as its
// two end points, so inside a stroke each interior point occurs twice in a row; there is
// no stroke separator, no pressure and no time.
namespace InkPoints {

// One point element with its leading comma: "," + x + " " + y, the pixel position scaled
// in single precision.
QString pointText(const QPoint &pixel, float scaleX, float scaleY);
// The same element as the bytes written to an ink file, spelt without a round trip through
// QString for the numbers of a page.
QByteArray pointBytes(const QPoint &pixel, float scaleX, float scaleY);

// Joins two ink texts, with a "," between them only when both are non-empty.
QString join(const QString &first, const QString &second);

// The ink as uploaded: trimmed, with one leading comma removed.
QString uploadText(const QString &committed);

// True when ink is non-empty ink text that was not cut short: points "x y" of two numbers
// between commas, and an even number of them (every segment brings both of its end points).
bool isWhole(const QByteArray &ink);

} // namespace InkPoints

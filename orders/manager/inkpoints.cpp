#include "inkpoints.h"

#include <QList>

#include <cmath>
#include <cstdint>

namespace {

// Writes v as QString::number(double(v), 'g', 6) does (six significant digits, the nearest
// value and a tie away from zero, trailing zeros dropped) into out and returns the end;
// nullptr for a value outside [1e-4, 1e6), which that spells in another form or needs more care.
//
// A float is M * 2^-s exactly with an integer M below 2^24, so M * 10^n / 2^s, the value with
// six digits before the point, is worked out exactly in 64-bit integers.
char *numberG6(float v, char *out)
{
    if (v == 0) {
        *out++ = '0';
        return out;
    }
    if (!std::isfinite(v))
        return nullptr;
    int exponent = 0;
    const float fraction = std::frexp(std::fabs(v), &exponent); // |v| = fraction * 2^exponent
    const uint64_t mantissa = uint64_t(std::ldexp(fraction, 24)); // exact: floats have 24 bits
    const int shift = 24 - exponent; // |v| = mantissa / 2^shift
    if (shift < 4 || shift > 40)
        return nullptr; // |v| >= 2^20 or |v| < 2^-16: outside the range in any case
    const uint64_t unit = uint64_t(1) << shift;
    // The smallest n with |v| * 10^n >= 10^5; then the first digit stands for 10^(5 - n).
    uint64_t scaled = mantissa;
    int n = 0;
    while (scaled < 100000 * unit) {
        if (++n > 9)
            return nullptr; // below 1e-4
        scaled *= 10;
    }
    if (scaled >= 1000000 * unit)
        return nullptr; // 1e6 and above
    uint64_t digits = scaled >> shift;
    if (2 * (scaled & (unit - 1)) >= unit)
        ++digits;
    int point = 6 - n; // digits before the decimal point
    if (digits == 1000000) {
        digits = 100000;
        ++point;
        if (point > 6)
            return nullptr; // rounds to 1e+06
    }
    char text[6];
    for (int i = 5; i >= 0; --i) {
        text[i] = char('0' + digits % 10);
        digits /= 10;
    }
    int last = 5; // the last digit kept: trailing zeros after the point are dropped
    while (last >= point && last > 0 && text[last] == '0')
        --last;
    if (v < 0)
        *out++ = '-';
    if (point <= 0) {
        *out++ = '0';
        *out++ = '.';
        for (int i = point; i < 0; ++i)
            *out++ = '0';
    }
    for (int i = 0; i <= last; ++i) {
        if (i == point && point > 0)
            *out++ = '.';
        *out++ = text[i];
    }
    return out;
}

void appendNumber(QByteArray &bytes, float v)
{
    char text[16];
    if (char *end = numberG6(v, text))
        bytes.append(text, int(end - text));
    else
        bytes.append(QString::number(double(v), 'g', 6).toLatin1());
}

} // namespace

namespace InkPoints {

QString pointText(const QPoint &pixel, float scaleX, float scaleY)
{
    const float x = float(pixel.x()) * scaleX;
    const float y = float(pixel.y()) * scaleY;
    return QLatin1Char(',') + QString::number(double(x), 'g', 6) + QLatin1Char(' ')
        + QString::number(double(y), 'g', 6);
}

QByteArray pointBytes(const QPoint &pixel, float scaleX, float scaleY)
{
    QByteArray bytes;
    bytes.reserve(32);
    bytes.append(',');
    appendNumber(bytes, float(pixel.x()) * scaleX);
    bytes.append(' ');
    appendNumber(bytes, float(pixel.y()) * scaleY);
    return bytes;
}

QString join(const QString &first, const QString &second)
{
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    return first + QLatin1Char(',') + second;
}

QString uploadText(const QString &committed)
{
    QString ink = committed.trimmed();
    if (ink.startsWith(QLatin1Char(',')))
        ink.remove(0, 1);
    return ink;
}

bool isWhole(const QByteArray &ink)
{
    int points = 0;
    for (const QByteArray &element : ink.trimmed().split(',')) {
        if (element.isEmpty())
            continue;
        const QList<QByteArray> numbers = element.split(' ');
        bool xValid = false;
        bool yValid = false;
        if (numbers.size() != 2)
            return false;
        numbers.at(0).toDouble(&xValid);
        numbers.at(1).toDouble(&yValid);
        if (!xValid || !yValid)
            return false;
        ++points;
    }
    return points > 0 && points % 2 == 0;
}

} // namespace InkPoints

#include "inkpoints.h"

namespace InkPoints {

QString pointText(const QPoint &pixel, float scaleX, float scaleY)
{
    const float x = float(pixel.x()) * scaleX;
    const float y = float(pixel.y()) * scaleY;
    return QLatin1Char(',') + QString::number(double(x), 'g', 6) + QLatin1Char(' ')
        + QString::number(double(y), 'g', 6);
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

} // namespace InkPoints

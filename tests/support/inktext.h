#pragma once

#include <QByteArray>
#include <QList>

// True when ink is an ink point string: "x y" elements between commas, empty elements allowed.
inline bool isInkText(const QByteArray &ink)
{
    for (const QByteArray &element : ink.split(',')) {
        if (element.isEmpty())
            continue;
        const QList<QByteArray> fields = element.split(' ');
        bool okX = false, okY = false;
        if (fields.size() != 2)
            return false;
        fields.at(0).toFloat(&okX);
        fields.at(1).toFloat(&okY);
        if (!okX || !okY)
            return false;
    }
    return true;
}

// The "x y" elements of an ink point string, empty elements not counted.
inline int inkElementCount(const QByteArray &ink)
{
    int count = 0;
    for (const QByteArray &element : ink.split(',')) {
        if (!element.isEmpty())
            ++count;
    }
    return count;
}

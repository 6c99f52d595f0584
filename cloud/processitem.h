#pragma once

#include "vocabulary.h"

#include <QHash>
#include <QMetaType>
#include <QString>

// One queued call to the care server: what to call, how urgently, and up to three arguments
// whose meaning depends on the process (empty when unused).
struct processItem
{
    Priority priority = DynamicSync;
    APIPROCESS process = CHECK_VALID_USER;
    QString arg1;
    QString arg2;
    QString arg3;
};

inline bool operator==(const processItem &a, const processItem &b)
{
    return a.priority == b.priority && a.process == b.process && a.arg1 == b.arg1 && a.arg2 == b.arg2
        && a.arg3 == b.arg3;
}

inline bool operator!=(const processItem &a, const processItem &b)
{
    return !(a == b);
}

inline uint qHash(const processItem &item, uint seed = 0)
{
    uint h = ::qHash(int(item.priority), seed);
    h = h * 31 + ::qHash(int(item.process), seed);
    h = h * 31 + ::qHash(item.arg1, seed);
    h = h * 31 + ::qHash(item.arg2, seed);
    return h * 31 + ::qHash(item.arg3, seed);
}

Q_DECLARE_METATYPE(processItem)

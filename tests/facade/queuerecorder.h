#pragma once

// The facade's request queue as the helpers see it, recording what they ask for, in order.

#include "queuecall.h"

#include <QList>
#include <QString>
#include <QStringList>

struct QueueRecorder
{
    struct Call
    {
        Priority priority;
        APIPROCESS process;
        QStringList args;
    };

    QueueCall queue()
    {
        return [this](Priority priority, APIPROCESS process, const QString &a1, const QString &a2,
                   const QString &a3) {
            calls.append({ priority, process, { a1, a2, a3 } });
            return true;
        };
    }

    QList<Call> calls;
};

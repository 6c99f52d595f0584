#pragma once

#include "filewrites.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QtDebug>

// Returns once the files of the pages opened so far are made and the pen writes into them, and
// those of the pages closed unsaved are removed: the work of the pool and of the data folder's
// writes (where a facade's order manager makes and removes them) has ended, and what it handed back
// to this thread is delivered. Gives up (logged) after 20 s each.
inline void awaitPageFilesMade()
{
    for (QThreadPool *threads : { QThreadPool::globalInstance(), FileWrites::threads() }) {
        if (!threads->waitForDone(20000))
            qWarning() << "awaitPageFilesMade: the pool's work did not end within 20 s";
    }
    QCoreApplication::processEvents();
}

#pragma once

#include <QCoreApplication>
#include <QThreadPool>

// Returns once the files of the pages opened so far are made and the pen writes into them, and
// those of the pages closed unsaved are removed: the pool's work has ended and what it handed back
// to this thread is delivered.
inline void awaitPageFilesMade()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

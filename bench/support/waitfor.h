#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace Bench {

// Runs the event loop until done() holds; false when timeoutMs went by first.
inline bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

} // namespace Bench

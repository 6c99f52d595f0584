#pragma once

#include <QThreadPool>

#include <functional>

// Runs a task on another thread. Classes that write off the GUI thread take one, so that tests
// can hand in a runner that holds the tasks until the test runs them.
using TaskRunner = std::function<void(std::function<void()>)>;

// Runs each task on the global thread pool.
inline TaskRunner poolRunner()
{
    return [](std::function<void()> task) { QThreadPool::globalInstance()->start(std::move(task)); };
}

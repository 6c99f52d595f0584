#pragma once

#include "taskrunner.h"

#include <QList>

// A task runner that holds the tasks handed to it until the test runs them, in the order given:
// the moment between a call and its write on another thread, made to last.
struct HeldTasks
{
    QList<std::function<void()>> tasks;

    TaskRunner runner()
    {
        return [this](std::function<void()> task) { tasks << std::move(task); };
    }
    void runAll()
    {
        while (!tasks.isEmpty())
            tasks.takeFirst()();
    }
    // Runs the tasks from index first on, and those they hand over in turn, ahead of the earlier
    // ones: work handed over later that ends first.
    void runFrom(int first)
    {
        while (tasks.size() > first)
            tasks.takeAt(first)();
    }
};

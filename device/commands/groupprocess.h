#pragma once

#include <QString>
#include <QStringList>

// Runs a program in a process group of its own and waits for it. When the program is still
// running at the time limit, the whole group (the program and everything it started that
// stayed in the group) is killed and reaped before the call returns.
//
// Blocks the calling thread: never on the GUI thread.
namespace GroupProcess {

struct Result
{
    bool started = false;
    bool timedOut = false;
    QString out; // standard output read until the end (or the kill), UTF-8
    QString err; // standard error, likewise
};

Result run(const QString &program, const QStringList &arguments, int timeLimitMs);

} // namespace GroupProcess

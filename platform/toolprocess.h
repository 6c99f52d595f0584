#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Starts a program without copying the caller's address space (posix_spawn: the child
// shares the parent's memory until it has loaded the program), collects what it writes and
// waits for it up to a time limit. Its standard input is empty. A program still running at the
// time limit is killed (with its whole process group when it got one of its own) and reaped.
//
// Blocks the calling thread: never on the GUI thread. Safe to call from several threads.
namespace ToolProcess {

enum class Group {
    Inherit, // the program stays in the caller's process group; only it is killed
    Own, // the program leads a group of its own; the whole group is killed
};

struct Result
{
    bool started = false;
    int startError = 0; // when it did not start: the errno of the failed start
    bool timedOut = false;
    QByteArray out; // standard output until the end (or the kill)
    QByteArray err; // standard error, likewise
};

Result run(
    const QString &program, const QStringList &arguments, int timeLimitMs, Group group = Group::Inherit);

} // namespace ToolProcess

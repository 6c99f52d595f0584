#pragma once

#include <QString>
#include <QStringList>

// Runs a program under a reaper of its own and waits for it.
//
// The reaper is a small process between the caller and the program: it is the child subreaper
// of everything the program starts, so a descendant that leaves the program's process group or
// session (setsid) or loses its parent still ends up as the reaper's child. When the time limit
// is up, the reaper kills the program and every descendant and reaps them; descendants that are
// still running when the program itself has ended are given the rest of the time, then killed
// the same way. The call returns once the reaper has ended, so nothing the program started
// outlives the limit.
//
// Blocks the calling thread: never on the GUI thread.
namespace GroupProcess {

struct Result
{
    bool started = false;
    bool timedOut = false; // the limit was reached with something still running
    QString out; // standard output read until the end (or the kill), UTF-8
    QString err; // standard error, likewise
};

Result run(const QString &program, const QStringList &arguments, int timeLimitMs);

} // namespace GroupProcess

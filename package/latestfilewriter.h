#pragma once

// Replaces one file with the latest bytes handed to it, on a thread of its own, so that no caller
// waits on the disk for longer than MaxWaitMs: not behind another caller's write, a slow sync, a
// full or read-only folder or a disk that stopped answering. The replacement is durable (see
// DurableFile); a write that finds the file already holding the bytes leaves it alone.
//
// Bytes handed over while a write is under way wait for it and are written next; bytes handed
// over meanwhile replace each other, so only the newest reach the disk. A write that fails is
// logged once (and once more when writing works again); the caller keeps what it wanted written
// and hands it over again with its next change.

#include <QByteArray>
#include <QString>

#include <memory>
#include <thread>

#include <sys/types.h>

class LatestFileWriter
{
public:
    // The longest a call waits for the disk.
    static constexpr int MaxWaitMs = 750;

    enum Outcome { Written, Failed, Pending, Stopped };

    // what names the file in the log ("the statistics file"). A missing folder of path is made
    // private to the owner; a new file gets mode.
    LatestFileWriter(const QString &path, const QString &what, mode_t mode = 0600);
    // Waits up to MaxWaitMs for the bytes handed over last; a write still under way then ends on
    // its own.
    ~LatestFileWriter();
    LatestFileWriter(const LatestFileWriter &) = delete;
    LatestFileWriter &operator=(const LatestFileWriter &) = delete;

    // Makes bytes the file's next content, without waiting; the number of this hand-over (they
    // count up from 1), or 0 after stop(). Callers that hand over from several threads do so
    // under a lock of their own, so that the newest bytes are handed over last.
    quint64 queue(const QByteArray &bytes);
    // Waits up to MaxWaitMs for the write of a hand-over: Written or Failed once it was made (or
    // bytes handed over later were), Pending when it is still under way (it goes on), Stopped
    // when it was dropped by stop().
    Outcome wait(quint64 handOver);
    // queue() and wait().
    Outcome write(const QByteArray &bytes) { return wait(queue(bytes)); }
    // The latest hand-over whose bytes are in the file; 0 for none.
    quint64 lastWritten() const;

    // Waits up to MaxWaitMs for what was handed over; from then on nothing replaces the file:
    // later bytes are dropped, and a write still under way is abandoned before it would replace
    // the file (unless it has begun to do so).
    void stop();

    QString path() const;

private:
    struct State;
    // The writing thread: takes the newest bytes, writes them, and tells the waiting callers.
    static void writeLoop(const std::shared_ptr<State> &state);

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

#pragma once

// Replaces one file with the latest bytes handed to it, on a thread of its own: handing bytes over
// never waits for the disk, whatever it does (a slow sync, a full or read-only folder, a disk that
// stopped answering). The replacement is durable (see DurableFile); a write that finds the file
// already holding the bytes leaves it alone.
//
// Bytes handed over while a write is under way wait for it and are written next; bytes handed
// over meanwhile replace each other, so only the newest reach the disk, in the order given. A
// write that fails is logged once (and once more when writing works again) and tried again on
// the writing thread, after 250 ms and then twice as long each time up to a minute (RetryPauses),
// until it is made or newer bytes replace it; newer bytes are written at once, without waiting for
// that pause; at the end (the destructor) it is tried once more at once.
//
// Before its first write the writing thread removes the temporary files of the file's earlier
// replacements that a crash or a power cut left beside it (see WriteTemporaries): only those of
// writers that no longer run. A writer that never writes (a program that only reads the file)
// removes nothing.

#include "filereplacer.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>
#include <thread>

#include <sys/types.h>

// The pauses between the tries of a write that failed: the first, then twice as long each time up
// to the last.
struct RetryPauses
{
    int firstMs = 250;
    int lastMs = 60000;
};

class LatestFileWriter
{
public:
    // The longest the destructor, stop() and wait() wait for the disk.
    static constexpr int MaxWaitMs = 750;

    enum Outcome { Written, Failed, Pending, Stopped };

    // what names the file in the log ("the statistics file"). A missing folder of path is made
    // private to the owner; a new file gets mode. replacer puts the bytes in place (DurableReplacer
    // when none is given).
    LatestFileWriter(const QString &path, const QString &what, mode_t mode = 0600,
        std::shared_ptr<FileReplacer> replacer = {}, RetryPauses pauses = RetryPauses());
    // Waits up to MaxWaitMs for the bytes handed over last (a failed write is tried once more); a
    // write still under way then ends on its own.
    ~LatestFileWriter();
    LatestFileWriter(const LatestFileWriter &) = delete;
    LatestFileWriter &operator=(const LatestFileWriter &) = delete;

    // Makes bytes the file's next content, without waiting; the number of this hand-over (they
    // count up from 1), or 0 after stop(). Callers that hand over from several threads do so
    // under a lock of their own, so that the newest bytes are handed over last.
    quint64 queue(const QByteArray &bytes);
    // Waits up to ms for the first write of a hand-over: Written or Failed once it was made (or
    // bytes handed over later were), Pending when it is still under way (it goes on), Stopped
    // when it was dropped by stop().
    Outcome wait(quint64 handOver, int ms = MaxWaitMs);
    // The latest hand-over whose bytes are in the file; 0 for none.
    quint64 lastWritten() const;

    // One reading of the file (opened with mode) by its owner: its bytes, and the latest hand-over
    // that is surely in them, the one written before the reading began. A write that lands while
    // the file is read may or may not be in the bytes, so it does not count as read: the owner
    // keeps the values it carries over the bytes until a later reading.
    struct Reading
    {
        bool opened = false; // false: the file could not be opened, and bytes is empty
        QByteArray bytes;
        quint64 written = 0;
    };
    Reading read(QIODevice::OpenMode mode = QIODevice::ReadOnly) const;

    // Waits up to ms for the writer to be idle: true once every hand-over is in the file and no
    // write is under way (after stop(): once no replacement is under way). False when the time
    // ran out, as it does while the disk refuses the bytes.
    bool waitForIdle(int ms);

    // Waits up to MaxWaitMs for the first write of what was handed over; from then on nothing
    // replaces the file: later bytes are dropped, and a write still under way is abandoned before
    // it would replace the file. A replacement that had begun is waited for, up to MaxWaitMs more:
    // true when none is under way any more on return, so the file may be removed without a write
    // bringing it back.
    bool stop();

    QString path() const;

private:
    struct State;
    // The writing thread: takes the newest bytes, writes them, and tells the waiting callers.
    static void writeLoop(const std::shared_ptr<State> &state);
    // One attempt to put bytes in the file; true once they are there.
    static bool writeOnce(State &state, const QByteArray &bytes);

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

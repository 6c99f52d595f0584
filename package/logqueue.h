#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

// The hand-over between the threads that log and the one thread that writes the log file. A
// thread that logs only queues its line (stamped with the time of the call, in the order of the
// calls); it never waits for the disk. The writer, woken by the first line, gathers what comes
// after it for at most GatherMs and writes it all at once: lines logged one at a time would
// otherwise wake it for each line, which costs the process more than the line's write. A warning
// or worse, GatherBytes of text, a wait for the lines to be written and the end cut the gathering
// short. The queue holds at most
// CapacityBytes of text. When it is full, a caller waits for room only while the writer is
// getting on with its work; once the writer has been at one batch for StallMs (its disk does not
// answer), lines are dropped instead. The dropped lines are counted in one entry that stands
// where they would have been, so the log says how many were lost, in their place, once the
// writer gets there.
class LogQueue
{
public:
    struct Entry
    {
        enum Kind { Line, Dropped, Open };
        Kind kind = Line;
        qint64 msecs = 0; // when the line was logged (the first dropped one, the file asked for)
        QtMsgType type = QtDebugMsg;
        QByteArray text;
        qint64 dropped = 0; // lines lost at this place (Dropped)
    };

    static constexpr qint64 CapacityBytes = 1024 * 1024;
    static constexpr int StallMs = 50;
    static constexpr int GatherMs = 50;
    static constexpr qint64 GatherBytes = 64 * 1024;

    // clock: milliseconds since the epoch, read under the queue's lock so that times follow the
    // order of the lines.
    explicit LogQueue(qint64 (*clock)());

    // Queues a line; its number, or 0 when it was dropped.
    quint64 push(QtMsgType type, const QByteArray &text);
    // Queues a request to choose the log file at the current time; its number.
    quint64 pushOpen();
    // The number of the last entry queued (0 before the first).
    quint64 lastNumber() const;

    // For the writer: waits for entries and moves them into batch; false once the queue is
    // stopped and empty. The writer counts as at work from here to finished().
    bool take(std::deque<Entry> &batch);
    void finished();
    // For the writer: it has left its loop.
    void writerLeft();

    // True once every entry up to number has been handled by the writer, waiting at most msecs.
    bool waitHandled(quint64 number, int msecs);
    // Asks the writer to leave once the queue is empty.
    void stop();
    // True once the writer has left, waiting at most msecs.
    bool waitWriterLeft(int msecs);

private:
    quint64 append(Entry entry, qint64 bytes, bool urgent = false);
    // Counts one dropped line in the entry at the end of the queue (a new one after a line).
    void countDropped();

    qint64 (*const m_clock)();
    mutable std::mutex m_mutex;
    std::condition_variable m_work; // entries or stop, for the writer
    std::condition_variable m_progress; // room, handled entries, the writer's leaving
    std::deque<Entry> m_entries;
    qint64 m_bytes = 0;
    bool m_droppedIsLast = false; // the last entry counts lines dropped since
    quint64 m_queued = 0; // number of the last entry queued
    quint64 m_taken = 0; // number of the last entry the writer took
    quint64 m_handled = 0; // number of the last entry the writer finished
    bool m_gathering = false; // the writer gathers the lines that follow the first
    bool m_urgent = false; // the gathering is to end now
    bool m_busy = false;
    std::chrono::steady_clock::time_point m_busySince;
    bool m_stopping = false;
    bool m_writerLeft = false;
};

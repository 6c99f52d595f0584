#include "logqueue.h"

#include <utility>

using Clock = std::chrono::steady_clock;

LogQueue::LogQueue(qint64 (*clock)())
    : m_clock(clock)
{
}

quint64 LogQueue::push(QtMsgType type, const QByteArray &text)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const qint64 bytes = text.size();
    // A line longer than the whole queue is let in when the queue is empty, not dropped for
    // good.
    const Clock::time_point waitStart = Clock::now();
    while (m_bytes > 0 && m_bytes + bytes > CapacityBytes) {
        // A writer at work gets StallMs from the start of its batch, one yet to take the queue
        // StallMs from the start of this wait.
        const Clock::time_point deadline
            = (m_busy ? m_busySince : waitStart) + std::chrono::milliseconds(StallMs);
        if (Clock::now() >= deadline) {
            countDropped();
            return 0;
        }
        m_progress.wait_until(lock, deadline);
    }
    Entry entry;
    entry.msecs = m_clock();
    entry.type = type;
    entry.text = text;
    // QtInfoMsg sorts after the others; a warning, a critical or a fatal message is written at once.
    const bool urgent = type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg;
    return append(std::move(entry), bytes, urgent);
}

quint64 LogQueue::pushOpen()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Entry entry;
    entry.kind = Entry::Open;
    entry.msecs = m_clock();
    return append(std::move(entry), 0);
}

quint64 LogQueue::append(Entry entry, qint64 bytes, bool urgent)
{
    const bool first = m_entries.empty();
    m_entries.push_back(std::move(entry));
    m_bytes += bytes;
    m_droppedIsLast = false;
    if (urgent || m_bytes >= GatherBytes)
        m_urgent = true;
    // A writer that gathers is woken only to end its gathering early.
    if (m_urgent || (first && !m_gathering))
        m_work.notify_one();
    return ++m_queued;
}

quint64 LogQueue::lastNumber() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queued;
}

void LogQueue::countDropped()
{
    if (m_droppedIsLast) {
        ++m_entries.back().dropped;
        return;
    }
    Entry note;
    note.kind = Entry::Dropped;
    note.msecs = m_clock();
    note.dropped = 1;
    m_entries.push_back(std::move(note));
    m_droppedIsLast = true;
}

bool LogQueue::take(std::deque<Entry> &batch)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_work.wait(lock, [this] { return !m_entries.empty() || m_stopping; });
    if (m_entries.empty())
        return false;
    m_gathering = true;
    m_work.wait_for(lock, std::chrono::milliseconds(GatherMs), [this] { return m_urgent || m_stopping; });
    m_gathering = false;
    m_urgent = false;
    batch.swap(m_entries);
    m_entries.clear();
    m_bytes = 0;
    m_droppedIsLast = false;
    m_taken = m_queued;
    m_busy = true;
    m_busySince = Clock::now();
    // Room again: callers waiting for it go on.
    m_progress.notify_all();
    return true;
}

void LogQueue::finished()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_busy = false;
    m_handled = m_taken;
    m_progress.notify_all();
}

void LogQueue::writerLeft()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writerLeft = true;
    m_busy = false;
    m_progress.notify_all();
}

bool LogQueue::waitHandled(quint64 number, int msecs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_handled < number) {
        m_urgent = true;
        m_work.notify_one();
    }
    return m_progress.wait_for(lock, std::chrono::milliseconds(msecs), [this, number] {
        return m_handled >= number || m_writerLeft;
    }) && m_handled >= number;
}

void LogQueue::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
    m_work.notify_one();
}

bool LogQueue::waitWriterLeft(int msecs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_progress.wait_for(lock, std::chrono::milliseconds(msecs), [this] { return m_writerLeft; });
}

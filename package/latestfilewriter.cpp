#include "latestfilewriter.h"

#include "vocabulary.h"
#include "writetemporaries.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point after(int ms)
{
    return Clock::now() + std::chrono::milliseconds(ms);
}

bool holds(const QString &path, const QByteArray &bytes)
{
    QFile current(path);
    return current.open(QIODevice::ReadOnly) && current.size() == bytes.size() && current.readAll() == bytes;
}

} // namespace

struct LatestFileWriter::State
{
    QString path;
    QString what;
    mode_t mode;
    std::shared_ptr<FileReplacer> replacer;
    RetryPauses pauses;

    std::mutex mutex;
    std::condition_variable changed;
    // The bytes not yet in the file: handed over and not tried yet, or tried and failed.
    QByteArray next;
    bool hasNext = false;
    quint64 nextHandOver = 0;
    // next failed and is tried again at retryAt, or at once when hurry is set.
    bool retrying = false;
    bool hurry = false;
    Clock::time_point retryAt;
    int retryMs = 0;
    // The leftovers of earlier writes were looked for (before the first write).
    bool cleaned = false;
    // Hand-overs counted, the last one whose write was attempted and the last one written.
    quint64 queued = 0;
    quint64 attempted = 0;
    quint64 written = 0;
    bool lastWritten = true;
    // The thread works on the disk.
    bool busy = false;
    bool replacing = false;
    bool stopped = false;
    bool quit = false;

    // Whether the thread has something to write now.
    bool due() const { return hasNext && (!retrying || hurry || Clock::now() >= retryAt); }
    // Nothing to write now and nothing under way; a failed write waits for its retry.
    bool settled() const { return !busy && (!hasNext || (retrying && !hurry)); }
    bool idle() const { return stopped ? !replacing : !busy && !hasNext; }
};

bool LatestFileWriter::writeOnce(State &state, const QByteArray &bytes)
{
    const QString folder = QFileInfo(state.path).absolutePath();
    if (!QFileInfo::exists(folder))
        makePrivateDirectory(folder);
    if (holds(state.path, bytes))
        return true;
    // The file is replaced only while nobody stopped the writer; stop() waits for a replacement
    // that has begun.
    const auto mayReplace = [&state] {
        std::lock_guard<std::mutex> guard(state.mutex);
        state.replacing = !state.stopped;
        return state.replacing;
    };
    return state.replacer->replace(state.path, bytes, state.mode, mayReplace);
}

void LatestFileWriter::writeLoop(const std::shared_ptr<State> &state)
{
    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;) {
        while (!state->due()) {
            if (state->quit)
                return;
            if (state->hasNext)
                state->changed.wait_until(lock, state->retryAt);
            else
                state->changed.wait(lock);
        }
        const QByteArray bytes = state->next;
        const quint64 handOver = state->nextHandOver;
        state->next.clear();
        state->hasNext = false;
        state->retrying = false;
        state->hurry = false;
        state->busy = true;
        const bool clean = !state->cleaned;
        state->cleaned = true;
        lock.unlock();

        if (clean)
            WriteTemporaries::removeLeftoversOf(state->path);
        const bool written = writeOnce(*state, bytes);

        lock.lock();
        state->busy = false;
        state->replacing = false;
        state->attempted = std::max(state->attempted, handOver);
        if (written) {
            state->written = std::max(state->written, handOver);
            state->retryMs = state->pauses.firstMs;
        } else if (!state->hasNext && !state->stopped) {
            // Nothing newer came meanwhile: these bytes are tried again.
            state->next = bytes;
            state->hasNext = true;
            state->nextHandOver = handOver;
            state->retrying = true;
            state->retryAt = after(state->retryMs);
            state->retryMs = std::min(state->retryMs * 2, state->pauses.lastMs);
        }
        if (!written && state->lastWritten && !state->stopped)
            qWarning().noquote() << state->what
                                 << "cannot be written; its values are kept in memory:" << state->path;
        else if (written && !state->lastWritten)
            qInfo().noquote() << state->what << "is written again:" << state->path;
        state->lastWritten = written;
        state->changed.notify_all();
    }
}

LatestFileWriter::LatestFileWriter(const QString &path, const QString &what, mode_t mode,
    std::shared_ptr<FileReplacer> replacer, RetryPauses pauses)
    : m_state(std::make_shared<State>())
{
    m_state->path = path;
    m_state->what = what;
    m_state->mode = mode;
    m_state->replacer = replacer ? std::move(replacer) : std::make_shared<DurableReplacer>();
    m_state->pauses = pauses;
    m_state->retryMs = pauses.firstMs;
    m_thread = std::thread(writeLoop, m_state);
}

LatestFileWriter::~LatestFileWriter()
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    // What failed before gets its last chance now.
    m_state->hurry = true;
    m_state->changed.notify_all();
    m_state->changed.wait_until(lock, after(MaxWaitMs), [this] { return m_state->settled(); });
    m_state->quit = true;
    const bool busy = m_state->busy || m_state->due();
    m_state->changed.notify_all();
    lock.unlock();
    // A write the disk holds up ends on its own; the thread keeps the state it uses.
    if (busy)
        m_thread.detach();
    else
        m_thread.join();
}

quint64 LatestFileWriter::queue(const QByteArray &bytes)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (m_state->stopped)
        return 0;
    m_state->next = bytes;
    m_state->hasNext = true;
    m_state->retrying = false;
    m_state->nextHandOver = ++m_state->queued;
    m_state->changed.notify_all();
    return m_state->queued;
}

LatestFileWriter::Outcome LatestFileWriter::wait(quint64 handOver, int ms)
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    if (handOver == 0)
        return Stopped;
    if (!m_state->changed.wait_until(
            lock, after(ms), [&] { return m_state->attempted >= handOver || m_state->stopped; }))
        return Pending;
    if (m_state->written >= handOver)
        return Written;
    return m_state->stopped ? Stopped : Failed;
}

quint64 LatestFileWriter::lastWritten() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->written;
}

LatestFileWriter::Reading LatestFileWriter::read(QIODevice::OpenMode mode) const
{
    Reading reading;
    reading.written = lastWritten();
    QFile file(m_state->path);
    reading.opened = file.open(mode);
    if (reading.opened)
        reading.bytes = file.readAll();
    return reading;
}

bool LatestFileWriter::waitForIdle(int ms)
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    return m_state->changed.wait_until(lock, after(ms), [this] { return m_state->idle(); });
}

bool LatestFileWriter::stop()
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    if (!m_state->stopped) {
        m_state->changed.wait_until(
            lock, after(MaxWaitMs), [this] { return m_state->attempted >= m_state->queued; });
        m_state->stopped = true;
        m_state->hasNext = false;
        m_state->retrying = false;
        m_state->next.clear();
        m_state->attempted = std::max(m_state->attempted, m_state->queued);
        m_state->changed.notify_all();
    }
    // Its own bound: a replacement that began after the first wait ran out is still awaited.
    return m_state->changed.wait_until(lock, after(MaxWaitMs), [this] { return !m_state->replacing; });
}

QString LatestFileWriter::path() const
{
    return m_state->path;
}

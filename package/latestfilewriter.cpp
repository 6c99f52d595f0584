#include "latestfilewriter.h"

#include "durablefile.h"
#include "vocabulary.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

struct LatestFileWriter::State
{
    QString path;
    QString what;
    mode_t mode;

    std::mutex mutex;
    std::condition_variable changed;
    QByteArray next;
    bool hasNext = false;
    // Hand-overs counted, and the last one whose write was attempted.
    quint64 queued = 0;
    quint64 attempted = 0;
    quint64 written = 0;
    bool lastWritten = true;
    bool writing = false;
    bool replacing = false;
    bool stopped = false;
    bool quit = false;

    using Deadline = std::chrono::steady_clock::time_point;
    static Deadline deadline()
    {
        return std::chrono::steady_clock::now() + std::chrono::milliseconds(MaxWaitMs);
    }

    // True once the write of handOver was attempted or the writer stopped.
    bool waitForAttempt(std::unique_lock<std::mutex> &lock, quint64 handOver, Deadline until)
    {
        return changed.wait_until(lock, until, [&] { return attempted >= handOver || stopped; });
    }
};

namespace {

bool holds(const QString &path, const QByteArray &bytes)
{
    QFile current(path);
    return current.open(QIODevice::ReadOnly) && current.size() == bytes.size() && current.readAll() == bytes;
}

} // namespace

void LatestFileWriter::writeLoop(const std::shared_ptr<State> &state)
{
    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;) {
        state->changed.wait(lock, [&] { return state->hasNext || state->quit; });
        if (!state->hasNext)
            return;
        const QByteArray bytes = state->next;
        const quint64 handOver = state->queued;
        state->next.clear();
        state->hasNext = false;
        state->writing = true;
        lock.unlock();

        const QString folder = QFileInfo(state->path).absolutePath();
        if (!QFileInfo::exists(folder))
            makePrivateDirectory(folder);
        bool written = holds(state->path, bytes);
        if (!written) {
            // The file is replaced only while nobody stopped the writer; stop() waits for a
            // replacement that has begun.
            const auto mayReplace = [&state] {
                std::lock_guard<std::mutex> guard(state->mutex);
                state->replacing = !state->stopped;
                return state->replacing;
            };
            written
                = DurableFile::write(state->path, bytes, state->mode, {}, mayReplace) == DurableFile::Written;
        }

        lock.lock();
        state->writing = false;
        state->replacing = false;
        state->attempted = std::max(state->attempted, handOver);
        if (written)
            state->written = std::max(state->written, handOver);
        if (!written && state->lastWritten && !state->stopped)
            qWarning().noquote() << state->what
                                 << "cannot be written; its values are kept in memory:" << state->path;
        else if (written && !state->lastWritten)
            qInfo().noquote() << state->what << "is written again:" << state->path;
        state->lastWritten = written;
        state->changed.notify_all();
    }
}

LatestFileWriter::LatestFileWriter(const QString &path, const QString &what, mode_t mode)
    : m_state(std::make_shared<State>())
{
    m_state->path = path;
    m_state->what = what;
    m_state->mode = mode;
}

LatestFileWriter::~LatestFileWriter()
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    m_state->waitForAttempt(lock, m_state->queued, State::deadline());
    m_state->quit = true;
    const bool busy = m_state->writing || m_state->attempted < m_state->queued;
    m_state->changed.notify_all();
    lock.unlock();
    if (!m_thread.joinable())
        return;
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
    if (!m_thread.joinable())
        m_thread = std::thread(writeLoop, m_state);
    m_state->changed.notify_all();
    return ++m_state->queued;
}

LatestFileWriter::Outcome LatestFileWriter::wait(quint64 handOver)
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    if (handOver == 0)
        return Stopped;
    if (!m_state->waitForAttempt(lock, handOver, State::deadline()))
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

void LatestFileWriter::stop()
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    if (m_state->stopped)
        return;
    const State::Deadline until = State::deadline();
    m_state->waitForAttempt(lock, m_state->queued, until);
    m_state->stopped = true;
    m_state->hasNext = false;
    m_state->next.clear();
    m_state->attempted = std::max(m_state->attempted, m_state->queued);
    m_state->changed.wait_until(lock, until, [this] { return !m_state->replacing; });
    m_state->changed.notify_all();
}

QString LatestFileWriter::path() const
{
    return m_state->path;
}

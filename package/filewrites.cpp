#include "filewrites.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>
#include <QtDebug>

namespace {

// Threads of the writes' own: the global pool is waited for without a bound when the program
// ends, and a write syncing to a stalled disk must not hold the end up. The pool is never
// destroyed for the same reason.

} // namespace

QThreadPool *FileWrites::threads()
{
    static QThreadPool *const pool = [] {
        auto *threads = new QThreadPool;
        threads->setMaxThreadCount(qMax(4, QThread::idealThreadCount()));
        return threads;
    }();
    return pool;
}

// The contexts that tickets may still report to, each with the number it got when it was named.
struct FileWrites::Contexts
{
    QMutex mutex;
    QHash<QObject *, quint64> live;
    quint64 next = 0;
};

// What a ticket holds: reports to its context when the last copy goes.
struct FileWrites::Completion
{
    std::shared_ptr<Contexts> contexts;
    QObject *context = nullptr;
    quint64 id = 0;
    std::function<void()> done;

    ~Completion()
    {
        QMutexLocker locker(&contexts->mutex);
        // Posted under the lock: forget() waits for it, so the context is there while it is posted.
        const auto live = contexts->live.constFind(context);
        if (live != contexts->live.cend() && *live == id)
            QMetaObject::invokeMethod(context, std::move(done), Qt::QueuedConnection);
    }
};

// A file with a write handed to the runner: whether it has begun, and the write waiting behind it.
struct FileWrites::Entry
{
    Write waiting;
    Turn turn = Turn::Next; // the waiting write's
    bool begun = false;
    bool cancelled = false; // by settle() before it began: it never begins
};

// A batch handed over and not listed yet: the files whose writes were asked for since, which its
// own writes of them then give way to.
struct FileWrites::Listing
{
    std::weak_ptr<State> state;
    QSet<QString> later;
    // A batch that its runner dropped unrun is no longer waited for.
    ~Listing();
};

// The files with a write handed to the runner.
struct FileWrites::State
{
    QMutex mutex;
    QWaitCondition ended; // a write ended or was handed on, or a batch was listed
    QHash<QString, Entry> files;
    QVector<Listing *> listings; // batches still to be listed
    int running = 0; // writes begun and not ended
    bool stopped = false;
    // Null for the writes' own threads.
    TaskRunner runner;
    std::shared_ptr<Contexts> contexts = std::make_shared<Contexts>();
};

FileWrites::Listing::~Listing()
{
    if (const std::shared_ptr<State> writes = state.lock()) {
        {
            QMutexLocker locker(&writes->mutex);
            writes->listings.removeOne(this);
        }
        writes->ended.wakeAll();
    }
}

FileWrites::FileWrites(TaskRunner runner)
    : m_state(std::make_shared<State>())
{
    m_state->runner = std::move(runner);
}

bool FileWrites::put(const QString &file, Write write, Turn turn) const
{
    Write dropped; // goes after the lock: what it holds may report its end
    {
        QMutexLocker locker(&m_state->mutex);
        if (m_state->stopped) {
            dropped = std::move(write);
            return false;
        }
        for (Listing *listing : qAsConst(m_state->listings))
            listing->later.insert(file);
        const auto under = m_state->files.find(file);
        if (under != m_state->files.end()) {
            dropped = std::move(under->waiting);
            under->waiting = std::move(write);
            under->turn = turn;
            return true;
        }
        m_state->files.insert(file, Entry());
    }
    dispatch(m_state, file, std::move(write), turn);
    return true;
}

void FileWrites::dispatch(const std::shared_ptr<State> &state, const QString &file, Write write, Turn turn)
{
    auto task = [state, file, write = std::move(write)]() mutable {
        bool begun = false;
        {
            QMutexLocker locker(&state->mutex);
            Entry &entry = state->files[file];
            // One that has not begun by stop() or settle() is dropped.
            begun = !state->stopped && !entry.cancelled;
            entry.begun = begun;
            state->running += begun ? 1 : 0;
        }
        if (begun)
            write();
        write = nullptr;
        ended(state, file, begun);
    };
    run(state, std::move(task), turn);
}

void FileWrites::run(const std::shared_ptr<State> &state, std::function<void()> task, Turn turn)
{
    if (state->runner)
        state->runner(std::move(task));
    else
        threads()->start(std::move(task), turn == Turn::Bulk ? 0 : 1);
}

bool FileWrites::putBatch(Batch batch, Turn turn) const
{
    auto listing = std::make_shared<Listing>();
    listing->state = m_state;
    {
        QMutexLocker locker(&m_state->mutex);
        if (m_state->stopped) {
            locker.unlock();
            batch = nullptr; // after the lock: what it holds may report its end
            return false;
        }
        m_state->listings.append(listing.get());
    }
    run(
        m_state,
        [state = m_state, listing, batch = std::move(batch), turn]() mutable {
            listBatch(state, listing, std::move(batch), turn);
        },
        turn);
    return true;
}

void FileWrites::listBatch(
    const std::shared_ptr<State> &state, const std::shared_ptr<Listing> &listing, Batch batch, Turn turn)
{
    Items items = batch();
    batch = nullptr;
    QVector<QPair<QString, Write>> handedOn;
    QList<Write> dropped; // go after the lock: what they hold may report their end
    {
        QMutexLocker locker(&state->mutex);
        state->listings.removeOne(listing.get());
        for (Item &item : items) {
            if (state->stopped || listing->later.contains(item.file)) {
                dropped << std::move(item.write);
                continue;
            }
            const auto under = state->files.find(item.file);
            if (under == state->files.end()) {
                state->files.insert(item.file, Entry());
                handedOn.append({ item.file, std::move(item.write) });
            } else if (item.onlyWhenIdle) {
                dropped << std::move(item.write);
            } else {
                dropped << std::move(under->waiting);
                under->waiting = std::move(item.write);
                under->turn = turn;
            }
        }
    }
    state->ended.wakeAll();
    items.clear();
    dropped.clear();
    for (auto &write : handedOn)
        dispatch(state, write.first, std::move(write.second), turn);
}

void FileWrites::ended(const std::shared_ptr<State> &state, const QString &file, bool begun)
{
    Write next;
    Turn turn = Turn::Next;
    bool handOn = false;
    {
        QMutexLocker locker(&state->mutex);
        state->running -= begun ? 1 : 0;
        const auto under = state->files.find(file);
        next = std::move(under->waiting);
        turn = under->turn;
        under->waiting = Write();
        under->begun = false;
        under->cancelled = false;
        handOn = next && !state->stopped;
        if (!handOn)
            state->files.erase(under);
    }
    state->ended.wakeAll();
    if (handOn)
        dispatch(state, file, std::move(next), turn);
    // Otherwise a write waiting when the writes were stopped goes here, after the lock.
}

bool FileWrites::busy(const QString &file) const
{
    QMutexLocker locker(&m_state->mutex);
    return m_state->files.contains(file);
}

bool FileWrites::settle(const QString &file) const
{
    Write dropped;
    {
        QMutexLocker locker(&m_state->mutex);
        // The caller writes the file next: a batch still to be listed leaves it alone.
        for (Listing *listing : qAsConst(m_state->listings))
            listing->later.insert(file);
        const auto under = m_state->files.find(file);
        if (under != m_state->files.end()) {
            dropped = std::move(under->waiting);
            under->waiting = Write();
            under->cancelled = !under->begun;
        }
    }
    dropped = nullptr;
    return waitUntilIdle(*m_state, file, MaxWaitMs, "a write of");
}

bool FileWrites::waitForAll(int maxMs) const
{
    return waitUntilIdle(*m_state, QString(), maxMs, "writes:");
}

bool FileWrites::stop(int maxMs) const
{
    QList<Write> dropped;
    {
        QMutexLocker locker(&m_state->mutex);
        m_state->stopped = true;
        for (auto under = m_state->files.begin(); under != m_state->files.end(); ++under) {
            if (under->waiting)
                dropped << std::move(under->waiting);
            under->waiting = Write();
        }
    }
    dropped.clear();
    return waitUntilIdle(*m_state, QString(), maxMs, "writes begun before the stop:");
}

bool FileWrites::waitUntilIdle(State &state, const QString &file, int maxMs, const char *what)
{
    const QDeadlineTimer deadline(maxMs);
    QMutexLocker locker(&state.mutex);
    // After stop() only the writes begun count: the others are dropped when their turn comes.
    const auto idle = [&] {
        if (!file.isEmpty()) {
            const auto under = state.files.constFind(file);
            return under == state.files.cend() || (!under->begun && !under->waiting);
        }
        return state.stopped ? state.running == 0 : state.files.isEmpty() && state.listings.isEmpty();
    };
    while (!idle()) {
        if (!state.ended.wait(&state.mutex, deadline) && !idle()) {
            const QStringList left = file.isEmpty() ? QStringList(state.files.keys()) : QStringList { file };
            qWarning().noquote() << what << left.size() << "file(s) still under way after" << maxMs
                                 << "ms, left to end on their own:"
                                 << left.mid(0, 20).join(QLatin1String(", "));
            return false;
        }
    }
    return true;
}

bool FileWrites::stopped() const
{
    QMutexLocker locker(&m_state->mutex);
    return m_state->stopped;
}

QStringList FileWrites::pending() const
{
    QMutexLocker locker(&m_state->mutex);
    return m_state->files.keys();
}

FileWrites::Ticket FileWrites::ticket(QObject *context, std::function<void()> done) const
{
    auto completion = std::make_shared<Completion>();
    completion->contexts = m_state->contexts;
    completion->context = context;
    completion->done = std::move(done);
    QMutexLocker locker(&m_state->contexts->mutex);
    auto live = m_state->contexts->live.find(context);
    if (live == m_state->contexts->live.end())
        live = m_state->contexts->live.insert(context, ++m_state->contexts->next);
    completion->id = *live;
    return completion;
}

void FileWrites::forget(QObject *context) const
{
    QMutexLocker locker(&m_state->contexts->mutex);
    m_state->contexts->live.remove(context);
}

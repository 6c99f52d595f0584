#include "pagefilesync.h"

#include "durablefile.h"
#include "taskrunner.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>
#include <QtDebug>

struct PageFileSync::Job
{
    enum State { Waiting, Running, Synced, Failed, Dropped };

    explicit Job(QStringList files)
        : paths(std::move(files))
    {
    }

    // Returns once the job is neither waiting nor under way (it may then be done again).
    void awaitEnd()
    {
        QMutexLocker lock(&mutex);
        while (state == Running)
            ended.wait(&mutex);
    }

    const QStringList paths;
    // Makes the files first when set; made then runs on context's thread once they are synced.
    std::function<bool()> make;
    QObject *context = nullptr;
    std::function<void()> made;
    // An earlier making of the same page whose files this one waits to see removed.
    std::shared_ptr<Job> after;
    // The writes it was handed to: once they are stopped, it is not done any more.
    FileWrites writes;
    QMutex mutex;
    QWaitCondition ended;
    State state = Waiting;
    // Dropped while under way: what it made is removed once it is done.
    bool removeWhenDone = false;
};

PageFileSync::PageFileSync()
    : m_writes(poolRunner())
{
}

PageFileSync::~PageFileSync()
{
    // A making that outlives the wait below reports to no one.
    for (const auto *jobs : { &m_jobs, &m_leaving }) {
        for (const std::shared_ptr<Job> &job : *jobs) {
            QMutexLocker lock(&job->mutex);
            job->context = nullptr;
            job->made = nullptr;
        }
    }
    m_writes.waitForAll();
}

void PageFileSync::useWrites(const FileWrites &writes)
{
    m_writes = writes;
}

bool PageFileSync::syncAll(const QStringList &paths)
{
    bool synced = true;
    for (const QString &path : paths)
        synced = DurableFile::syncFile(path) && synced;
    return synced && !paths.isEmpty() && DurableFile::syncFolder(QFileInfo(paths.first()).absolutePath());
}

void PageFileSync::removeAll(const QStringList &paths)
{
    for (const QString &path : paths)
        QFile::remove(path);
    if (!paths.isEmpty() && !DurableFile::syncFolder(QFileInfo(paths.first()).absolutePath()))
        qWarning() << "The removal of the page's files can not be synced to the disk:" << paths.first();
}

bool PageFileSync::claim(Job &job, bool again)
{
    QMutexLocker lock(&job.mutex);
    if (job.state != Job::Waiting && !(again && job.state == Job::Failed))
        return false;
    job.state = Job::Running;
    lock.unlock();
    if (job.after) {
        claim(*job.after, false);
        job.after->awaitEnd();
    }
    const bool synced = (!job.make || job.make()) && syncAll(job.paths);
    lock.relock();
    if (job.removeWhenDone) {
        lock.unlock();
        removeAll(job.paths);
        lock.relock();
        job.state = Job::Dropped;
    } else {
        job.state = synced ? Job::Synced : Job::Failed;
        if (synced && job.made)
            QMetaObject::invokeMethod(job.context, job.made, Qt::QueuedConnection);
    }
    job.ended.wakeAll();
    return true;
}

void PageFileSync::makeLater(const QString &base, const QStringList &paths, std::function<bool()> make,
    QObject *context, std::function<void()> made)
{
    drop(base);
    // Pages made long ago are forgotten.
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        QMutexLocker lock(&it.value()->mutex);
        const bool done = it.value()->state == Job::Synced || it.value()->state == Job::Dropped;
        lock.unlock();
        it = done ? m_jobs.erase(it) : std::next(it);
    }
    const auto job = std::make_shared<Job>(paths);
    job->make = std::move(make);
    job->context = context;
    job->made = std::move(made);
    job->after = m_leaving.take(base);
    job->writes = m_writes;
    m_jobs.insert(base, job);
    // Keyed by the page: a making of it asked for while one is under way begins after that one.
    if (!m_writes.put(base, [job] { claim(*job, false); })) {
        qWarning() << "The data folder takes no more writes, the files of the page are not made:" << base;
        QMutexLocker lock(&job->mutex);
        job->state = Job::Dropped;
    }
}

bool PageFileSync::pending(const QString &base) const
{
    for (const std::shared_ptr<Job> &job : { m_jobs.value(base), m_leaving.value(base) }) {
        if (!job || !job->make)
            continue;
        QMutexLocker lock(&job->mutex);
        if (job->state == Job::Waiting || job->state == Job::Running || job->state == Job::Failed)
            return true;
    }
    return false;
}

bool PageFileSync::settle(const QString &base)
{
    const std::shared_ptr<Job> job = m_jobs.value(base);
    if (!job)
        return true;
    // Once the writes are stopped the data folder is about to be removed: nothing is made here.
    const bool mayMake = !job->writes.stopped();
    if (!mayMake || !claim(*job, true)) {
        QMutexLocker lock(&job->mutex);
        while (job->state == Job::Running)
            job->ended.wait(&job->mutex);
        if (mayMake && job->state == Job::Failed) {
            lock.unlock();
            claim(*job, true);
        }
    }
    QMutexLocker lock(&job->mutex);
    if (job->state != Job::Synced) {
        qWarning() << "The files of the page can not be synced to the disk:" << base;
        return false;
    }
    lock.unlock();
    m_jobs.remove(base);
    return true;
}

bool PageFileSync::drop(const QString &base)
{
    const std::shared_ptr<Job> job = m_jobs.take(base);
    if (!job)
        return false;
    QMutexLocker lock(&job->mutex);
    const bool waiting = job->state == Job::Waiting;
    if (waiting || job->state == Job::Failed) {
        job->state = Job::Dropped;
        // What an earlier opening left to remove, which this making had not begun to await, is
        // awaited by the next one.
        if (waiting && job->after)
            m_leaving.insert(base, job->after);
    }
    if (!job->make)
        return false;
    if (job->state == Job::Running) {
        job->removeWhenDone = true;
        m_leaving.insert(base, job);
        return true;
    }
    return waiting;
}

void PageFileSync::removeLater(const QString &base, const QStringList &paths)
{
    // A making that makes nothing (so nothing is synced) and whose files are removed once it is
    // done; after what the page left to remove before. Once the writes are stopped the folder goes
    // as a whole: nothing is removed here.
    const auto job = std::make_shared<Job>(paths);
    job->make = [] { return false; };
    job->removeWhenDone = true;
    job->after = m_leaving.take(base);
    job->writes = m_writes;
    m_leaving.insert(base, job);
    if (!m_writes.put(base, [job] { claim(*job, false); })) {
        QMutexLocker lock(&job->mutex);
        job->state = Job::Dropped;
    }
}

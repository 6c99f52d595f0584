#include "pagefilesync.h"

#include "durablefile.h"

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
    QMutex mutex;
    QWaitCondition ended;
    State state = Waiting;
    // Dropped while under way: what it made is removed once it is done.
    bool removeWhenDone = false;
};

PageFileSync::~PageFileSync()
{
    m_tasks.waitForAll();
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
    m_jobs.insert(base, job);
    m_tasks.run([job] { claim(*job, false); });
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
    if (!claim(*job, true)) {
        QMutexLocker lock(&job->mutex);
        while (job->state == Job::Running)
            job->ended.wait(&job->mutex);
        if (job->state == Job::Failed) {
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
    if (waiting || job->state == Job::Failed)
        job->state = Job::Dropped;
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
    // done; after what the page left to remove before.
    const auto job = std::make_shared<Job>(paths);
    job->make = [] { return false; };
    job->removeWhenDone = true;
    job->after = m_leaving.take(base);
    m_leaving.insert(base, job);
    m_tasks.run([job] { claim(*job, false); });
}

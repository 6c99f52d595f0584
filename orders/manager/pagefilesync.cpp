#include "pagefilesync.h"

#include "durablefile.h"

#include <QFile>
#include <QFileInfo>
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

    const QStringList paths;
    QMutex mutex;
    QWaitCondition ended;
    State state = Waiting;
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

bool PageFileSync::claim(Job &job, bool again)
{
    QMutexLocker lock(&job.mutex);
    if (job.state != Job::Waiting && !(again && job.state == Job::Failed))
        return false;
    job.state = Job::Running;
    lock.unlock();
    const bool synced = syncAll(job.paths);
    lock.relock();
    job.state = synced ? Job::Synced : Job::Failed;
    job.ended.wakeAll();
    return true;
}

void PageFileSync::syncLater(const QString &base, const QStringList &paths)
{
    QStringList all = paths;
    if (const std::shared_ptr<Job> earlier = m_jobs.value(base)) {
        QMutexLocker lock(&earlier->mutex);
        if (earlier->state != Job::Synced) {
            for (const QString &path : earlier->paths) {
                if (!all.contains(path))
                    all << path;
            }
        }
        if (earlier->state == Job::Waiting || earlier->state == Job::Failed)
            earlier->state = Job::Dropped;
    }
    // Pages synced long ago are forgotten.
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        QMutexLocker lock(&it.value()->mutex);
        const bool done = it.value()->state == Job::Synced || it.value()->state == Job::Dropped;
        lock.unlock();
        it = done ? m_jobs.erase(it) : std::next(it);
    }
    const auto job = std::make_shared<Job>(all);
    m_jobs.insert(base, job);
    m_tasks.run([job] { claim(*job, false); });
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

void PageFileSync::drop(const QString &base)
{
    const std::shared_ptr<Job> job = m_jobs.take(base);
    if (!job)
        return;
    QMutexLocker lock(&job->mutex);
    if (job->state == Job::Waiting || job->state == Job::Failed)
        job->state = Job::Dropped;
}

bool PageFileSync::removeLater(const QString &path)
{
    if (!QFile::remove(path))
        return !QFile::exists(path);
    m_tasks.run([path] {
        if (!DurableFile::syncFolder(QFileInfo(path).absolutePath()))
            qWarning() << "The removal of the file can not be synced to the disk:" << path;
    });
    return true;
}

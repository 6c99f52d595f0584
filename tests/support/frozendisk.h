#pragma once

#include "loopdisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Stops a mounted file system from taking writes (fsfreeze): a write waits until thaw(), as on a
// disk that stopped answering. The destructor thaws it in any case.
class FrozenDisk
{
public:
    explicit FrozenDisk(const QString &mountPoint)
        : m_mountPoint(mountPoint)
    {
        m_frozen = QProcess::execute(LoopDisk::systemTool(QStringLiteral("fsfreeze")),
                       { QStringLiteral("-f"), m_mountPoint })
            == 0;
    }
    ~FrozenDisk() { thaw(); }
    FrozenDisk(const FrozenDisk &) = delete;
    FrozenDisk &operator=(const FrozenDisk &) = delete;

    // Why no loop disk (see LoopDisk) that fsfreeze can stop can be had here, or empty.
    static QString unavailableReason()
    {
        const QString reason = LoopDisk::unavailableReason();
        if (!reason.isEmpty())
            return reason;
        return LoopDisk::systemTool(QStringLiteral("fsfreeze")).isEmpty() ? QStringLiteral("no fsfreeze")
                                                                          : QString();
    }

    // The threads of this process held by a frozen file system: each waits in the kernel for the
    // file system to take writes again.
    static int threadsHeld()
    {
        int held = 0;
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile wait(tasks.filePath(task + QStringLiteral("/wchan")));
            if (wait.open(QIODevice::ReadOnly) && wait.readAll().startsWith("percpu_rwsem_wait"))
                ++held;
        }
        return held;
    }

    bool isFrozen() const { return m_frozen; }
    void thaw()
    {
        if (m_frozen)
            m_frozen = QProcess::execute(LoopDisk::systemTool(QStringLiteral("fsfreeze")),
                           { QStringLiteral("-u"), m_mountPoint })
                != 0;
    }

private:
    QString m_mountPoint;
    bool m_frozen = false;
};

// Thaws a frozen disk from a thread of its own after maxMs, unless it is gone first: a test whose
// own thread is held by the frozen disk gets it back, and thawed() tells that it was held.
class ThawGuard
{
public:
    ThawGuard(FrozenDisk &disk, int maxMs)
        : m_thread([this, &disk, maxMs] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_done.wait_for(lock, std::chrono::milliseconds(maxMs), [this] { return m_dismissed; })) {
                // Said before the thaw: the held thread goes on as soon as the disk thaws, before
                // the thaw returns here, and must find it said.
                m_thawed = true;
                disk.thaw();
            }
        })
    {
    }
    ~ThawGuard()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_dismissed = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    ThawGuard(const ThawGuard &) = delete;
    ThawGuard &operator=(const ThawGuard &) = delete;

    bool thawed() const { return m_thawed; }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_dismissed = false;
    std::atomic<bool> m_thawed { false };
    std::thread m_thread;
};

#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <thread>

// Tells whether a file may have been removed, renamed or had its attributes changed, without
// a system call on the asking thread: a thread of its own waits for the kernel's notices
// about the file (inotify) and raises a flag that takeNotice() reads. Where the kernel
// offers no notices, isActive() is false and the owner has to look for itself.
//
// An owner that wants to hear of a notice without asking gives a function, which the waiting
// thread calls after raising the flag (it must be safe to call from that thread).
class FileChangeWatch
{
public:
    explicit FileChangeWatch(std::function<void()> onNotice = {});
    ~FileChangeWatch();

    FileChangeWatch(const FileChangeWatch &) = delete;
    FileChangeWatch &operator=(const FileChangeWatch &) = delete;

    bool isActive() const { return m_thread.joinable(); }
    // Watches path instead of the file watched so far; false when it cannot be watched.
    bool watch(const QString &path);
    // True once for any number of notices that came since the last call (always, once the
    // waiting thread has failed).
    bool takeNotice()
    {
        return m_notice.exchange(false, std::memory_order_acquire)
            || m_broken.load(std::memory_order_acquire);
    }

private:
    void run();

    const std::function<void()> m_onNotice;
    int m_notices = -1;
    int m_stop = -1;
    int m_watch = -1;
    std::atomic<bool> m_notice { false };
    std::atomic<bool> m_broken { false };
    std::thread m_thread;
};

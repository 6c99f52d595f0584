#include "filechangewatch.h"

#include <QFile>

#include <cerrno>
#include <utility>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

FileChangeWatch::FileChangeWatch(std::function<void()> onNotice)
    : m_onNotice(std::move(onNotice))
{
    m_notices = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    m_stop = eventfd(0, EFD_CLOEXEC);
    if (m_notices < 0 || m_stop < 0)
        return;
    m_thread = std::thread([this] { run(); });
}

FileChangeWatch::~FileChangeWatch()
{
    if (m_thread.joinable()) {
        const quint64 one = 1;
        while (::write(m_stop, &one, sizeof one) < 0 && errno == EINTR) { }
        m_thread.join();
    }
    if (m_notices >= 0)
        ::close(m_notices);
    if (m_stop >= 0)
        ::close(m_stop);
}

bool FileChangeWatch::watch(const QString &path)
{
    if (!isActive())
        return false;
    // Cleared first: a notice about the new file that comes at once is never lost (one about
    // the old file may still come, and only costs the owner one look).
    m_notice.store(false, std::memory_order_release);
    if (m_watch >= 0)
        inotify_rm_watch(m_notices, m_watch);
    // IN_ATTRIB also comes when the link count changes, that is when the file is removed
    // while it is open (the removal itself is reported only at the last close).
    m_watch = inotify_add_watch(
        m_notices, QFile::encodeName(path).constData(), IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF);
    return m_watch >= 0;
}

void FileChangeWatch::run()
{
    pollfd fds[2] = { { m_notices, POLLIN, 0 }, { m_stop, POLLIN, 0 } };
    alignas(inotify_event) char events[4096];
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            // Nothing can be learnt any more: from now on every question says "look".
            m_broken.store(true, std::memory_order_release);
            if (m_onNotice)
                m_onNotice();
            return;
        }
        if (fds[1].revents != 0)
            return;
        bool any = false;
        while (::read(m_notices, events, sizeof events) > 0)
            any = true;
        if (any) {
            m_notice.store(true, std::memory_order_release);
            if (m_onNotice)
                m_onNotice();
        }
    }
}

/*
 * Waits for a text in a folder's log files by sleeping on an inotify descriptor and scanning the
 * files after each wake. The constructor watches the parent for the folder's arrival and, through
 * watchFolder, the folder itself. wait polls, drains the events, retries the folder watch and
 * calls found, which keeps a read offset per file so each scan reads mostly new bytes.
 */
#include "logwatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

LogWatch::LogWatch(const QString &folder, const QByteArray &text)
    : m_folder(folder)
    , m_text(text)
    , m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (m_fd < 0)
        return;
    // Watching the parent catches the folder being created or moved in, which a watch on the
    // folder cannot do before it exists.
    const QByteArray parent = QFile::encodeName(QFileInfo(folder).absolutePath());
    if (inotify_add_watch(m_fd, parent.constData(), IN_CREATE | IN_MOVED_TO) < 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    watchFolder();
}

LogWatch::~LogWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void LogWatch::watchFolder()
{
    if (m_watchingFolder)
        return;
    const QByteArray path = QFile::encodeName(m_folder);
    // This fails while the folder is missing; found then reports false, and each later wake
    // retries.
    m_watchingFolder
        = inotify_add_watch(m_fd, path.constData(), IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_ONLYDIR) >= 0;
}

bool LogWatch::wait(int timeoutMs)
{
    if (found())
        return true;
    pollfd watched { m_fd, POLLIN, 0 };
    if (::poll(&watched, 1, timeoutMs) <= 0)
        return false;
    char events[4096];
    // The events only signal a change, so they are discarded; the descriptor is non-blocking, so
    // the loop ends once it is empty.
    while (::read(m_fd, events, sizeof events) > 0) { }
    watchFolder();
    return found();
}

// Searches what was appended to each log file since the last look (from a text's length
// before it, so a text written in two parts is found).
bool LogWatch::found()
{
    if (!m_watchingFolder)
        return false;
    const QStringList names = QDir(m_folder).entryList({ QStringLiteral("*.log") }, QDir::Files);
    for (const QString &name : names) {
        QFile file(m_folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        qint64 &readUpTo = m_readUpTo[name];
        // With a 12-byte text after 100 bytes searched, the read restarts at 88; a new file starts
        // at 0.
        const qint64 from = qMax<qint64>(0, readUpTo - m_text.size());
        if (!file.seek(from))
            continue;
        const QByteArray added = file.readAll();
        readUpTo = from + added.size();
        if (added.contains(m_text))
            return true;
    }
    return false;
}

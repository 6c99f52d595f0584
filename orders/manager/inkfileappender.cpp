#include "inkfileappender.h"

#include "fileops.h"

#include <QFile>
#include <QtDebug>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

InkFileAppender::InkFileAppender(QObject *parent)
    : QObject(parent)
    // A notice is taken on the appender's own thread between two events, like a pen segment,
    // so that it never comes in the middle of an append.
    , m_watch([this] {
        QMetaObject::invokeMethod(
            this, [this] { takeNotice(); }, Qt::QueuedConnection);
    })
{
}

InkFileAppender::~InkFileAppender()
{
    close();
}

void InkFileAppender::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

void InkFileAppender::closeIfAt(const QString &path)
{
    if (m_fd >= 0 && m_path == path)
        close();
}

bool InkFileAppender::open(const QString &path)
{
    close();
    int fd = -1;
    do
        fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    struct stat status;
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    m_fd = fd;
    m_path = path;
    m_device = status.st_dev;
    m_inode = status.st_ino;
    // Watched after it is open: a removal from now on is told of.
    m_watched = m_watch.watch(path);
    return true;
}

void InkFileAppender::checkFile()
{
    struct stat held;
    struct stat atPath;
    if (::fstat(m_fd, &held) == 0 && held.st_nlink > 0
        && ::stat(QFile::encodeName(m_path).constData(), &atPath) == 0 && atPath.st_dev == m_device
        && atPath.st_ino == m_inode)
        return;
    const QString path = m_path;
    qInfo() << "The working ink file was removed or replaced while its page is open:" << path;
    close();
    emit fileLost(path);
}

void InkFileAppender::takeNotice()
{
    if (m_fd >= 0 && m_watch.takeNotice())
        checkFile();
}

bool InkFileAppender::append(const QString &path, const QByteArray &data)
{
    if (m_fd >= 0 && m_path != path)
        close();
    if (m_fd >= 0 && (!m_watched || m_watch.takeNotice()))
        checkFile();
    if (m_fd < 0 && !open(path))
        return false;
    if (writeAll(m_fd, data.constData(), data.size()))
        return true;
    // The next segment starts again from a freshly opened file.
    close();
    return false;
}

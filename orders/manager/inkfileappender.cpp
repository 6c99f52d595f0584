#include "inkfileappender.h"

#include "fileops.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool InkFileAppender::open(const QString &path)
{
    close();
    int fd = -1;
    do
        fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    m_fd = fd;
    m_path = path;
    return true;
}

bool InkFileAppender::append(const QString &path, const QByteArray &data)
{
    struct stat status;
    const bool current = m_fd >= 0 && m_path == path && ::fstat(m_fd, &status) == 0 && status.st_nlink > 0;
    if (!current && !open(path))
        return false;
    if (writeAll(m_fd, data.constData(), data.size()))
        return true;
    // The next segment starts again from a freshly opened file.
    close();
    return false;
}

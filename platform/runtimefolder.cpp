#include "runtimefolder.h"

#include "ownfolder.h"
#include "platformpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mode of /run: written by its owner only.
constexpr mode_t kParentMode = 0755;

} // namespace

int RuntimeFolder::open()
{
    const QString folder = QDir::cleanPath(PlatformPaths::runtimeDir());
    const QString parent = QFileInfo(folder).path();
    const QByteArray nativeParent = QFile::encodeName(parent);
    // The tablet has its /run from the start; a host build's device root may not have one yet.
    QDir().mkpath(QFileInfo(parent).path());
    ::mkdir(nativeParent.constData(), kParentMode);

    const int parentFd = ::open(nativeParent.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info = {};
    if (parentFd < 0 || ::fstat(parentFd, &info) != 0) {
        m_error = QStringLiteral("the folder %1, which holds the runtime folder, cannot be opened: %2")
                      .arg(parent, QString::fromLocal8Bit(std::strerror(errno)));
        if (parentFd >= 0)
            ::close(parentFd);
        return -1;
    }
    // Whoever can write the parent can replace the runtime folder: only root or this user.
    if ((info.st_uid != 0 && info.st_uid != ::geteuid()) || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        m_error = QStringLiteral("the folder %1, which holds the runtime folder, may be written by "
                                 "other accounts (owner %2, mode %3)")
                      .arg(parent)
                      .arg(info.st_uid)
                      .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
        ::close(parentFd);
        return -1;
    }
    const int fd = OwnFolder::open(parentFd, QFile::encodeName(QFileInfo(folder).fileName()),
        QStringLiteral("the runtime folder ") + folder, &m_error);
    ::close(parentFd);
    return fd;
}

/*
 * Mounts a size-limited tmpfs over a folder from the test process, and keeps the folder's contents
 * by copying them out to a temporary folder and back in after the mount. Later calls act on the
 * mounted folder: fill writes until the space is gone, remount switches read-only on and off, and
 * unmount detaches the mount, which the destructor also does. Each failing step leaves its reason
 * as text in m_error.
 */
#include "smalldisk.h"

#include "privatemounts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <unistd.h>

namespace {

// Evaluated during static initialisation, so the process enters its private mounts before any test
// mounts.
[[maybe_unused]] const bool privateMounts = PrivateMounts::enter();

QString systemError(const QString &what)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// Copies the files below from into to, keeping the relative paths.
bool copyTree(const QString &from, const QString &to, QString *error)
{
    // Hidden files are included; folders are made as each file's parent, and empty folders in the
    // second pass.
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        if (!QDir().mkpath(QFileInfo(target).path())) {
            *error = QStringLiteral("the folder of %1 cannot be made").arg(target);
            return false;
        }
        // A file the program removed meanwhile (a lock file of a write) is not missed, and one it
        // wrote anew meanwhile is newer than the copy.
        if (!QFile::exists(target) && !QFile::copy(source, target) && QFile::exists(source)
            && !QFile::exists(target)) {
            *error = QStringLiteral("%1 cannot be copied to %2").arg(source, target);
            return false;
        }
    }
    // Empty folders too.
    QDirIterator folders(from, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (folders.hasNext()) {
        const QString folder = folders.next();
        if (!QDir().mkpath(to + QLatin1Char('/') + QDir(from).relativeFilePath(folder))) {
            *error = QStringLiteral("the folder %1 cannot be made again").arg(folder);
            return false;
        }
    }
    return true;
}

} // namespace

SmallDisk::~SmallDisk()
{
    unmount();
}

QString SmallDisk::unavailableReason()
{
    if (::geteuid() != 0)
        return QStringLiteral("the test does not run as root, and only root may mount a file system");
    return QString();
}

bool SmallDisk::mountOver(const QString &folder, int kilobytes)
{
    // The copy is taken before mounting because the tmpfs hides what the folder held; the
    // temporary folder is removed when held goes out of scope.
    QTemporaryDir held;
    if (!held.isValid() || !copyTree(folder, held.path(), &m_error))
        return false;
    // For 64 kilobytes the options read "size=64k,mode=0700".
    const QByteArray options = QStringLiteral("size=%1k,mode=0700").arg(kilobytes).toLatin1();
    const QByteArray target = QFile::encodeName(folder);
    if (::mount("tmpfs", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        m_error = systemError(QStringLiteral("mount tmpfs on ") + folder);
        return false;
    }
    // m_mounted is set before copying back, so even when that copy fails, unmount still releases
    // the mount.
    m_folder = folder;
    m_mounted = true;
    return copyTree(held.path(), folder, &m_error);
}

bool SmallDisk::fill()
{
    QFile filler(m_folder + QStringLiteral("/filler"));
    // Unbuffered makes each write reach the file system at once, so a short write shows that the
    // disk is full.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_error = filler.errorString();
        return false;
    }
    const QByteArray block(4096, 'f');
    // Whole blocks go first for speed; this loop ends at the first short or failed write.
    while (filler.write(block) == block.size()) { }
    // The last pages may take less than a block.
    while (filler.write("f", 1) == 1) { }
    return true;
}

bool SmallDisk::remount(unsigned long flags, const QString &what)
{
    const QByteArray target = QFile::encodeName(m_folder);
    // A remount replaces the mount flags, so nosuid and nodev are passed again; flags of 0 clear
    // MS_RDONLY.
    if (::mount(nullptr, target.constData(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV | flags, nullptr)
        != 0) {
        m_error = systemError(what + m_folder);
        return false;
    }
    return true;
}

bool SmallDisk::makeReadOnly()
{
    return remount(MS_RDONLY, QStringLiteral("remount read-only "));
}

bool SmallDisk::makeWritable()
{
    return remount(0, QStringLiteral("remount writable "));
}

bool SmallDisk::unmount()
{
    // Nothing mounted counts as success, so the destructor may call this after an explicit unmount
    // or after a failed mountOver.
    if (!m_mounted)
        return true;
    // Detached even while a file on it is still open; it goes once the last one is closed.
    if (::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH) != 0) {
        m_error = systemError(QStringLiteral("unmount ") + m_folder);
        return false;
    }
    m_mounted = false;
    return true;
}

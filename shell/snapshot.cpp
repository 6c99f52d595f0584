#include "snapshot.h"

#include "fbsnapshot.h"
#include "platformpaths.h"
#ifndef VARDEON_DEVICE_BUILD
#include "epframebuffer.h"
#endif

#include <QDebug>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

QString pngpath()
{
    return PlatformPaths::devicePath(QStringLiteral("/tmp/fb.png"));
}

bool exists(const QString &path)
{
    // Read-only: closing a file opened for writing tells every watcher that it was written (the
    // system bus then reads its whole configuration again), and on a read-only file system such an
    // open fails for a file that is there.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void remove_fb_png()
{
    qDebug() << "Removing framebuffer image";
    QFile::remove(pngpath());
}

int fb2png_defaults()
{
    return fb2png_exec("fb2png", PlatformPaths::devicePath(QStringLiteral("/dev/fb0")), pngpath());
}

std::future<int> fb2png_defaults_started()
{
#ifndef VARDEON_DEVICE_BUILD
    // The stand-in panel that the host snapshot reads is an object of the main thread.
    EPFrameBuffer::instance();
#endif
    return std::async(std::launch::async, fb2png_defaults);
}

#include "loopdisk.h"

#include "privatemounts.h"

#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>

#include <unistd.h>

namespace {

[[maybe_unused]] const bool privateMounts = PrivateMounts::enter();

// Runs a system tool; its standard output, or the reason it failed in *error.
bool run(const QString &name, const QStringList &arguments, QString *output, QString *error)
{
    const QString program = LoopDisk::systemTool(name);
    if (program.isEmpty()) {
        *error = name + QStringLiteral(" is not installed");
        return false;
    }
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        *error = name + QStringLiteral(" did not finish");
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("%1 %2 failed: %3")
                     .arg(name, arguments.join(QLatin1Char(' ')),
                         QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

// Makes path a new, empty file: a file of that name is removed first, so that whoever still
// holds it (a loop device being let go) writes into the old file, never into the new one.
bool createNew(QFile &file)
{
    if (file.exists() && !file.remove())
        return false;
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

// The block devices' statistics of the loop devices that hold image (one line of
// /sys/block/loopN/stat each): equal before and after a read of image, and with no request in
// flight, no write reached image meanwhile.
struct DeviceActivity
{
    QByteArray counts;
    bool idle = true;
    bool operator==(const DeviceActivity &other) const { return counts == other.counts; }
};

DeviceActivity loopActivity(const QString &image)
{
    DeviceActivity activity;
    const QString target = QFileInfo(image).canonicalFilePath();
    const QStringList devices
        = QDir(QStringLiteral("/sys/block"))
              .entryList({ QStringLiteral("loop*") }, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &device : devices) {
        QFile backing(QStringLiteral("/sys/block/%1/loop/backing_file").arg(device));
        if (!backing.open(QIODevice::ReadOnly)
            || QString::fromLocal8Bit(backing.readAll().trimmed()) != target)
            continue;
        QFile stat(QStringLiteral("/sys/block/%1/stat").arg(device));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll().simplified();
        // Fields: reads (4), writes (4), in flight, ...
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 8 && fields.at(8) != "0")
            activity.idle = false;
        activity.counts += device.toLatin1() + ' ' + fields.mid(4, 4).join(' ') + '\n';
    }
    return activity;
}

// A stretch of an image file that holds data; what lies between such stretches are holes.
struct DataRange
{
    qint64 offset = 0;
    QByteArray bytes;
};

// Reads the data of file, stretch by stretch (SEEK_DATA, SEEK_HOLE), leaving out its holes.
bool readData(QFile &file, QList<DataRange> *ranges)
{
    ranges->clear();
    const int fd = file.handle();
    const off_t size = off_t(file.size());
    for (off_t offset = 0; offset < size;) {
        const off_t data = ::lseek(fd, offset, SEEK_DATA);
        if (data < 0)
            return errno == ENXIO; // no data after offset
        const off_t hole = ::lseek(fd, data, SEEK_HOLE);
        if (hole < 0)
            return false;
        DataRange range;
        range.offset = data;
        range.bytes.resize(int(hole - data));
        for (qint64 done = 0; done < range.bytes.size();) {
            const ssize_t n
                = ::pread(fd, range.bytes.data() + done, size_t(range.bytes.size() - done), data + done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        ranges->append(range);
        offset = hole;
    }
    return true;
}

} // namespace

QString LoopDisk::systemTool(const QString &name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(
            name, { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin") });
    return path;
}

LoopDisk::~LoopDisk()
{
    unmount();
}

QString LoopDisk::unavailableReason()
{
    if (::geteuid() != 0)
        return QStringLiteral("the test does not run as root, and only root may attach loop devices");
    if (!QFile::exists(QStringLiteral("/dev/loop-control")))
        return QStringLiteral("this machine has no /dev/loop-control, so no loop device can be attached");
    return QString();
}

bool LoopDisk::format(const QString &image, int megabytes, QString *error)
{
    QFile file(image);
    if (!createNew(file) || !file.resize(qint64(megabytes) << 20)) {
        *error = QStringLiteral("the image %1 cannot be made: %2").arg(image, file.errorString());
        return false;
    }
    file.close();
    // Default options, as on the tablet: ordered data, delayed allocation, 5 s journal commits.
    return run(
        QStringLiteral("mkfs.ext4"), { QStringLiteral("-q"), QStringLiteral("-F"), image }, nullptr, error);
}

bool LoopDisk::copyImage(const QString &from, const QString &to, QString *error)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("the image %1 cannot be read").arg(from);
        return false;
    }
    // Read at once and in one go, while no write reaches the device: the copy is the disk at one
    // moment. The writes of a disk whose programs are stopped end within a few journal commits.
    // Only the image's data is read: a small disk's image is mostly holes, and reading them as
    // zeros costs seconds on a busy machine.
    QList<DataRange> ranges;
    QElapsedTimer clock;
    clock.start();
    for (int attempt = 1;; ++attempt) {
        const DeviceActivity before = loopActivity(from);
        if (before.idle) {
            if (!readData(source, &ranges)) {
                *error = QStringLiteral("the image %1 could not be read whole").arg(from);
                return false;
            }
            const DeviceActivity after = loopActivity(from);
            if (after.idle && after == before) {
                if (attempt > 1)
                    qInfo("the image %s was copied at the %d. attempt: the disk was written to meanwhile",
                        qPrintable(from), attempt);
                break;
            }
        }
        if (clock.elapsed() > 60000) {
            *error = QStringLiteral("the image %1 was written to all the time it was read").arg(from);
            return false;
        }
        QThread::msleep(5); // the device finishes the writes under way
    }
    QFile target(to);
    if (!createNew(target)) {
        *error = QStringLiteral("the image cannot be copied to %1").arg(to);
        return false;
    }
    for (const DataRange &range : qAsConst(ranges)) {
        if (!target.seek(range.offset) || target.write(range.bytes) != range.bytes.size()) {
            *error = QStringLiteral("the copy %1 cannot be written").arg(to);
            return false;
        }
    }
    if (!target.resize(source.size())) {
        *error = QStringLiteral("the copy %1 cannot be written").arg(to);
        return false;
    }
    return true;
}

bool LoopDisk::mount(const QString &image, const QString &mountPoint, const QString &options)
{
    unmount();
    // "loop" attaches a free loop device that is detached again with the unmount.
    QString all = QStringLiteral("loop");
    if (!options.isEmpty())
        all += QLatin1Char(',') + options;
    if (!run(QStringLiteral("mount"),
            { QStringLiteral("-t"), QStringLiteral("ext4"), QStringLiteral("-o"), all, image, mountPoint },
            nullptr, &m_error))
        return false;
    m_mountPoint = mountPoint;
    m_mounted = true;
    return true;
}

bool LoopDisk::unmount()
{
    if (!m_mounted)
        return true;
    bool ok = true;
    QString error;
    // A process still using the disk holds it: it is let go lazily rather than left mounted.
    if (!run(QStringLiteral("umount"), { m_mountPoint }, nullptr, &error)
        && !run(QStringLiteral("umount"), { QStringLiteral("-l"), m_mountPoint }, nullptr, &error)) {
        m_error = error;
        ok = false;
    }
    m_mounted = false;
    m_mountPoint.clear();
    return ok;
}

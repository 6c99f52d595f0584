#include "writetemporaries.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

#include <unistd.h>

namespace WriteTemporaries {

namespace {

const QString Marker = QStringLiteral(".writing-");

// The name's parts: the file replaced, the writer's id, start time and boot.
const QRegularExpression &namePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(.+)\\.writing-([0-9]+)-([0-9]+)-([0-9a-f]{8})-[A-Za-z0-9]{6}$"));
    return pattern;
}

QByteArray readProc(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first eight hex digits of this boot's id; zeros where the system does not tell it.
QByteArray bootId()
{
    static const QByteArray id = [] {
        QByteArray text = readProc(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed();
        text.replace('-', QByteArray());
        text = text.left(8).toLower();
        return text.size() == 8 ? text : QByteArray("00000000");
    }();
    return id;
}

// The start time of the running process pid (clock ticks after the boot); empty when no such
// process runs (a process that ended and was not reaped yet does not run either).
QByteArray startOf(const QByteArray &pid)
{
    const QByteArray stat = readProc(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return QByteArray();
    // After the name: the state (the third field), ... the start time (the 22nd).
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 20 || fields.at(0) == "Z" || fields.at(0) == "X")
        return QByteArray();
    return fields.at(19);
}

// "<pid>-<start>-<boot>" of this process.
QByteArray ownWriter()
{
    static QMutex mutex;
    static QByteArray pid;
    static QByteArray writer;
    QMutexLocker locker(&mutex);
    const QByteArray current = QByteArray::number(qint64(::getpid()));
    if (current != pid) {
        pid = current;
        writer = pid + '-' + startOf(pid) + '-' + bootId();
    }
    return writer;
}

bool isRunning(const QByteArray &pid, const QByteArray &start, const QByteArray &boot)
{
    return boot == bootId() && startOf(pid) == start;
}

bool removeLeftover(const QDir &folder, const QString &name)
{
    const QString path = folder.filePath(name);
    if (!QFile::remove(path))
        return false;
    qInfo().noquote() << "removed a temporary file an unfinished write left:" << path;
    return true;
}

int removeMatching(const QString &folder, const QString &nameFilter, const QString &target)
{
    const QDir dir(folder);
    int removed = 0;
    for (const QString &name : dir.entryList({ nameFilter }, QDir::Files | QDir::Hidden | QDir::System)) {
        if (isLeftover(name, target) && removeLeftover(dir, name))
            ++removed;
    }
    return removed;
}

} // namespace

QByteArray templateFor(const QString &path)
{
    return QFile::encodeName(path + Marker) + ownWriter() + "-XXXXXX";
}

bool isLeftover(const QString &fileName, const QString &target)
{
    const QRegularExpressionMatch match = namePattern().match(fileName);
    if (!match.hasMatch() || (!target.isEmpty() && match.captured(1) != target))
        return false;
    return !isRunning(
        match.captured(2).toLatin1(), match.captured(3).toLatin1(), match.captured(4).toLatin1());
}

int removeLeftoversOf(const QString &path)
{
    const QFileInfo file(path);
    return removeMatching(
        file.absolutePath(), QStringLiteral("*") + Marker + QStringLiteral("*"), file.fileName());
}

int removeLeftoversIn(const QString &folder)
{
    return removeMatching(folder, QStringLiteral("*") + Marker + QStringLiteral("*"), QString());
}

} // namespace WriteTemporaries

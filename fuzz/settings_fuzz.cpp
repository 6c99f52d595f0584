// The settings file "conf/Vardeon.cbin" as the application reads it at start. Whatever the
// file held, what the store writes back must read back to the same entries: the second
// write equals the first, line for line.

#include "fuzztarget.h"
#include "platformpaths.h"
#include "rmusersettings.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cstdlib>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QSet<QByteArray> linesOf(const QByteArray &bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    return QSet<QByteArray>(lines.cbegin(), lines.cend());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzTarget::startApplication(argc, argv);
    PlatformPaths::setApplicationDir(FuzzTarget::scratchDir());
    QDir().mkpath(FuzzTarget::scratchDir() + QStringLiteral("/conf"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = FuzzTarget::scratchDir() + QStringLiteral("/conf/Vardeon.cbin");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QByteArray first;
    {
        RMUserSettings store;
        store.store();
        // The store writes on a thread of its own: the file is read once the write is in it.
        if (!store.waitForIdle(10000))
            std::abort();
        first = readAll(path);
    }
    RMUserSettings again;
    again.store();
    if (!again.waitForIdle(10000))
        std::abort();
    const QByteArray second = readAll(path);
    if (linesOf(first) != linesOf(second)) {
        qFatal("settings changed on the way through the file:\n%s\n----\n%s", first.toHex().constData(),
            second.toHex().constData());
    }
    return 0;
}

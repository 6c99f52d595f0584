#include "epaperstats.h"

#include "durablefile.h"
#include "rmusersettings.h"
#include "vocabulary.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

EPaperStats *epaper_stats = nullptr;

EPaperStats::EPaperStats(const QString &path, QSettings::Format format, QObject *parent)
    : QObject(parent)
    , m_settings(path, format)
{
}

QString EPaperStats::defaultPath(const QString &name)
{
    return RMUserSettings::programDir(name) + QStringLiteral("/conf/Vardeon_stats.ini");
}

void EPaperStats::setValue(const QString &key, const QVariant &value)
{
    QMutexLocker locker(&m_mutex);
    if (m_stopped || m_settings.value(key) == value)
        return;
    m_settings.setValue(key, value);
    // Written at once, under the lock: Qt's deferred save runs later on the owning thread,
    // outside this lock, and can miss a write that another thread makes meanwhile. Readers of
    // the file (the web manager, the device report) and a power loss see every value.
    writeFile();
}

void EPaperStats::setValues(const QVariantMap &values)
{
    QMutexLocker locker(&m_mutex);
    if (m_stopped)
        return;
    bool changed = false;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (m_settings.value(it.key()) == it.value())
            continue;
        m_settings.setValue(it.key(), it.value());
        changed = true;
    }
    if (changed)
        writeFile();
}

QVariant EPaperStats::value(const QString &key, const QVariant &defaultValue)
{
    QMutexLocker locker(&m_mutex);
    return m_settings.value(key, defaultValue);
}

void EPaperStats::sync()
{
    QMutexLocker locker(&m_mutex);
    if (!m_stopped)
        m_settings.sync();
}

void EPaperStats::stopWriting()
{
    QMutexLocker locker(&m_mutex);
    if (!m_stopped)
        m_settings.sync();
    m_stopped = true;
}

void EPaperStats::writeFile()
{
    // The first write creates the file private to the owner; later writes replace it keeping
    // that mode. A reader that never writes creates nothing.
    const QString path = m_settings.fileName();
    const bool created = !QFileInfo::exists(path);
    if (created)
        makePrivateDirectory(QFileInfo(path).path());
    // QSettings replaces the file through a temporary one whose data it syncs; the rename is on
    // the disk once the folder is synced.
    m_settings.sync();
    if (created)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DurableFile::syncFolder(QFileInfo(path).absolutePath());
}

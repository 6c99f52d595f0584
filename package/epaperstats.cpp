#include "epaperstats.h"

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
    protectNewFile();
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

void EPaperStats::protectNewFile()
{
    // The first write creates the file: write it at once and make it private to the owner.
    // Later writes replace it keeping that mode. A reader that never writes creates nothing.
    const QString path = m_settings.fileName();
    if (QFileInfo::exists(path))
        return;
    makePrivateDirectory(QFileInfo(path).path());
    m_settings.sync();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

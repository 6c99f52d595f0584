#include "epaperstats.h"
#include "datafiles.h"

#include "initext.h"
#include "rmusersettings.h"

#include <QMutexLocker>

EPaperStats *epaper_stats = nullptr;

EPaperStats::EPaperStats(
    const QString &path, QSettings::Format format, QObject *parent, std::shared_ptr<FileReplacer> replacer)
    : QObject(parent)
    , m_writer(path, QStringLiteral("the statistics file"), 0600, std::move(replacer))
{
    Q_ASSERT(format == QSettings::IniFormat);
    Q_UNUSED(format)
    read();
}

QString EPaperStats::defaultPath(const QString &name)
{
    return RMUserSettings::programDir(name) + QStringLiteral("/conf/") + DataFiles::statisticsFile;
}

quint64 EPaperStats::queueWrite()
{
    // Handed over under the mutex: the writer keeps the newest text, which holds every value set
    // before it.
    return m_writer.queue(IniText::write(m_values));
}

void EPaperStats::setValue(const QString &key, const QVariant &value)
{
    setValues({ { key, value } });
}

void EPaperStats::setValues(const QVariantMap &values)
{
    QMutexLocker locker(&m_mutex);
    if (m_stopped)
        return;
    QStringList changed;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const auto stored = m_values.constFind(it.key());
        if (stored != m_values.cend() && stored.value() == it.value())
            continue;
        m_values.insert(it.key(), it.value());
        changed << it.key();
    }
    if (changed.isEmpty())
        return;
    const quint64 handOver = queueWrite();
    for (const QString &key : changed)
        m_unwritten.add(key, handOver);
}

QVariant EPaperStats::value(const QString &key, const QVariant &defaultValue)
{
    QMutexLocker locker(&m_mutex);
    return m_values.value(key, defaultValue);
}

void EPaperStats::sync()
{
    QMutexLocker locker(&m_mutex);
    m_unwritten.forgetWritten(m_writer.lastWritten());
    // Values whose write failed get their next chance at once.
    if (!m_unwritten.isEmpty() && !m_stopped)
        queueWrite();
    locker.unlock();
    read();
}

void EPaperStats::stopWriting()
{
    {
        QMutexLocker locker(&m_mutex);
        m_stopped = true;
    }
    m_writer.stop();
}

void EPaperStats::read()
{
    const LatestFileWriter::Reading reading = m_writer.read();
    if (!reading.opened)
        return;
    const QVariantMap read = IniText::read(reading.bytes);
    QMutexLocker locker(&m_mutex);
    m_unwritten.forgetWritten(reading.written);
    // The file as it is now, with a key that another program removed gone from memory too; only
    // values of ours still on their way to the file are kept over it.
    QVariantMap values = read;
    for (const QString &key : m_unwritten.keys())
        values.insert(key, m_values.value(key));
    m_values = values;
}

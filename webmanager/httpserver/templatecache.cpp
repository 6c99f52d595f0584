/*
 * Overrides the loader's file read with a mutex-guarded QCache of template texts keyed by
 * localized name, serving an entry while it is younger than cacheTime.
 */
#include "templatecache.h"

#include <QMutexLocker>
#include <QtDebug>

#include <chrono>

namespace {
qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

TemplateCache::TemplateCache(const QSettings *settings, QObject *parent)
    : TemplateLoader(settings, parent)
{
    m_cache.setMaxCost(settings->value(QStringLiteral("cacheSize"), 1000000).toInt());
    m_cacheTime = settings->value(QStringLiteral("cacheTime"), 60000).toLongLong();
}

TemplateCache::~TemplateCache() = default;

QString TemplateCache::tryFile(const QString &localizedName)
{
    qDebug("TemplateCache: trying cached %s", qPrintable(localizedName));
    // Taken before loading, so a stored entry's age includes the time spent reading the file.
    const qint64 now = nowMs();
    {
        QMutexLocker locker(&m_mutex);
        const Entry *entry = m_cache.object(localizedName);
        if (entry && now - entry->created < m_cacheTime)
            return entry->text;
    }
    // Read outside the lock; two threads may both load an expired template, which is harmless.
    const QString text = TemplateLoader::tryFile(localizedName);
    // An empty result is not cached, so a missing template goes to the loader again on every call.
    if (!text.isEmpty()) {
        QMutexLocker locker(&m_mutex);
        m_cache.insert(localizedName, new Entry { text, now }, text.size());
    }
    return text;
}

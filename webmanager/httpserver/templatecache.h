#pragma once

#include "templateloader.h"

#include <QCache>
#include <QMutex>

// Keeps loaded templates in memory. Settings (group "templates") besides the loader's:
// cacheSize (characters), cacheTime (ms a cached template stays valid).
class TemplateCache : public TemplateLoader
{
    Q_OBJECT
public:
    explicit TemplateCache(const QSettings *settings, QObject *parent = nullptr);
    ~TemplateCache() override;

protected:
    QString tryFile(const QString &localizedName) override;

private:
    struct Entry
    {
        QString text;
        qint64 created = 0;
    };
    QCache<QString, Entry> m_cache;
    qint64 m_cacheTime = 60000;
    QMutex m_mutex;
};

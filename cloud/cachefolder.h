#pragma once

#include <QJsonDocument>
#include <QString>

// The engine's cache files: encrypted JSON files in the data folder, named relative to it.
class CacheFolder
{
public:
    explicit CacheFolder(const QString &dataDir)
        : m_dataDir(dataDir)
    {
    }

    QString dir() const { return m_dataDir; }
    QString path(const QString &relative) const { return m_dataDir + relative; }
    bool exists(const QString &relative) const;
    // Null when missing or unreadable.
    QJsonDocument load(const QString &relative) const;
    void save(const QJsonDocument &document, const QString &relative) const;

private:
    QString m_dataDir;
};

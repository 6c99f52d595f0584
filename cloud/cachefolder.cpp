#include "cachefolder.h"

#include "filemanager.h"

bool CacheFolder::exists(const QString &relative) const
{
    return FileManager::file_exists(path(relative));
}

QJsonDocument CacheFolder::load(const QString &relative) const
{
    return FileManager::loadJson(path(relative), true);
}

void CacheFolder::save(const QJsonDocument &document, const QString &relative) const
{
    FileManager::saveJson(document, path(relative), true, QString());
}

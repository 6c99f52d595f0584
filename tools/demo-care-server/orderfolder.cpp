#include "orderfolder.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

OrderFolder::OrderFolder(const QString &folder)
    : m_folder(QDir::cleanPath(folder))
{
    QDir().mkpath(m_folder);
    m_next = highestNumber() + 1;
}

int OrderFolder::highestNumber() const
{
    int highest = 0;
    for (const QString &name : QDir(m_folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const int n = name.toInt(&number);
        if (number && n > highest)
            highest = n;
    }
    return highest;
}

int OrderFolder::count() const
{
    int count = 0;
    for (const QString &name : QDir(m_folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        name.toInt(&number);
        count += number ? 1 : 0;
    }
    return count;
}

int OrderFolder::store(const Items &items)
{
    // Another server on the same folder (or a hand-made folder) may have taken numbers since.
    m_next = qMax(m_next, highestNumber() + 1);
    const int number = m_next;
    const QString staging = m_folder + QStringLiteral("/.incoming-%1").arg(number);
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging))
        return 0;

    QByteArray ink;
    QJsonObject rest;
    for (const auto &item : items) {
        if (item.first == QLatin1String("file_data"))
            ink = item.second.toUtf8();
        else
            rest.insert(item.first, item.second);
    }
    const QString target = m_folder + QLatin1Char('/') + QString::number(number);
    if (!writeFile(staging + QStringLiteral("/ink.txt"), ink)
        || !writeFile(
            staging + QStringLiteral("/items.json"), QJsonDocument(rest).toJson(QJsonDocument::Indented))
        || !QDir().rename(staging, target)) {
        QDir(staging).removeRecursively();
        return 0;
    }
    m_next = number + 1;
    return number;
}

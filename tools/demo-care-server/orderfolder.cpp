/*
 * Keeps each received order as a numbered subfolder of one folder. The constructor creates the
 * folder and takes the next number from the highest numeric subfolder. store fills a hidden
 * staging folder and renames it into place, so a listing never shows a half-written order.
 * numbers() rereads the folder on every call, and count, readAll and store all build on it, so
 * folders added or removed from outside show up at once.
 */
#include "orderfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the path only on commit, so a short or
    // failed write leaves no target file behind.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

OrderFolder::OrderFolder(const QString &folder)
    : m_folder(QDir::cleanPath(folder))
{
    QDir().mkpath(m_folder);
    // An empty or new folder gives 0 here, so numbering starts at 1.
    m_next = highestNumber() + 1;
}

QList<int> OrderFolder::numbers() const
{
    QList<int> numbers;
    for (const QString &name : QDir(m_folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const int n = name.toInt(&number);
        // Staging folders such as ".incoming-3", a name "0" and non-numeric names are all skipped;
        // "007" parses as 7.
        if (number && n > 0)
            numbers.append(n);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

int OrderFolder::highestNumber() const
{
    const QList<int> all = numbers();
    return all.isEmpty() ? 0 : all.last();
}

int OrderFolder::count() const
{
    return numbers().size();
}

OrderFolder::Stored OrderFolder::read(int number) const
{
    const QString folder = m_folder + QLatin1Char('/') + QString::number(number);
    QFile items(folder + QStringLiteral("/items.json"));
    QFile ink(folder + QStringLiteral("/ink.txt"));
    // An order folder that lacks either file reads as number 0, which readAll drops.
    if (!items.open(QIODevice::ReadOnly) || !ink.open(QIODevice::ReadOnly))
        return {};
    // The received time is items.json's last modification time, so it is only as exact as that
    // file is untouched.
    return { number, QJsonDocument::fromJson(items.readAll()).object(), QString::fromUtf8(ink.readAll()),
        QFileInfo(items).lastModified() };
}

QList<OrderFolder::Stored> OrderFolder::readAll() const
{
    QList<Stored> orders;
    for (int number : numbers()) {
        const Stored order = read(number);
        if (order.number)
            orders.append(order);
    }
    return orders;
}

int OrderFolder::store(const Items &items)
{
    // Another server on the same folder (or a hand-made folder) may have taken numbers since.
    m_next = qMax(m_next, highestNumber() + 1);
    const int number = m_next;
    const QString staging = m_folder + QStringLiteral("/.incoming-%1").arg(number);
    // Clears a staging folder of the same number left over from an earlier failed attempt.
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging))
        return 0;

    QByteArray ink;
    QJsonObject rest;
    // Only the last "file_data" item becomes the ink; with no such item ink.txt is empty. For
    // other repeated keys insert keeps the last value.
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
        // On any failure m_next stays put, so the next store tries the same number again.
        QDir(staging).removeRecursively();
        return 0;
    }
    m_next = number + 1;
    return number;
}

#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

// The orders the demo care server received, one folder each, numbered from 1 in the order they
// came: <folder>/<n>/ink.txt holds the page's ink point text (the item "file_data") as sent,
// <n>/items.json every other item. A folder appears whole or not at all: it is written under
// a hidden name and renamed into place; numbering goes on after the highest folder present.
class OrderFolder
{
public:
    using Items = QList<QPair<QString, QString>>;

    explicit OrderFolder(const QString &folder);

    QString path() const { return m_folder; }
    // The number of the stored order; 0 when it could not be written.
    int store(const Items &items);
    // Orders stored so far (folders present).
    int count() const;

    // A stored order as it was received: its items but the ink, its ink, the time it was stored.
    struct Stored
    {
        int number = 0;
        QJsonObject items;
        QString ink;
        QDateTime received;
    };
    // The order of that number; number 0 when there is none.
    Stored read(int number) const;
    // Every stored order, by number.
    QList<Stored> readAll() const;

private:
    QList<int> numbers() const;
    int highestNumber() const;

    QString m_folder;
    int m_next = 1;
};

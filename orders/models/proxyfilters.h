#pragma once

#include <QAbstractItemModel>
#include <QRegExp>
#include <QString>
#include <QVariant>

// The row tests that the sort and filter proxies combine. Every cell is read with the display
// role by a fixed column; a column the source model does not have gives an invalid index and so
// an invalid value, which reads as an empty text and as false.
namespace ProxyFilters {

inline const QString allUnits = QStringLiteral("All Units");
inline const QString allItems = QStringLiteral("All Items");
inline const QString admissionCategory = QStringLiteral("ADMISSION");

inline QVariant cell(const QAbstractItemModel *model, int row, int column, const QModelIndex &parent)
{
    return model ? model->index(row, column, parent).data(Qt::DisplayRole) : QVariant();
}

// The search text: an empty pattern passes every text. The owner sets the pattern as a
// case-insensitive fixed string, which makes this a plain substring test.
inline bool textMatches(const QRegExp &filter, const QString &text)
{
    return filter.pattern().isEmpty() || filter.indexIn(text) != -1;
}

// The unit and item filters: empty or exactly the "all" word passes; otherwise a case-sensitive
// substring test on the row's value.
inline bool containsUnlessAll(const QString &filter, const QString &allWord, const QString &value)
{
    return filter.isEmpty() || filter == allWord || value.contains(filter, Qt::CaseSensitive);
}

// The order category: empty passes every row, "ADMISSION" only admissions, any other text only
// rows that are not admissions.
inline bool categoryMatches(const QString &category, bool admission)
{
    if (category.isEmpty())
        return true;
    return category == admissionCategory ? admission : !admission;
}

// The desynced-only switch keeps only the rows archived on the tablet and not yet sent.
inline bool syncMatches(bool desyncedOnly, bool sync)
{
    return !desyncedOnly || !sync;
}

} // namespace ProxyFilters

#pragma once

#include "listitems.h"

#include <QAbstractListModel>
#include <QHash>
#include <QVector>

#include <algorithm>
#include <iterator>

// The logic that all list models share, written once for any record type. `Item` supplies
// fieldCount, fieldNames() and field(position); the concrete models add the public slots that
// their callers use (a template cannot carry Q_OBJECT) and forward to the protected helpers here.
//
// Every row change is announced twice over: first the exact insert or remove notification, then
// layoutAboutToBeChanged()/layoutChanged(), so that an attached proxy drops its whole mapping and
// filters and sorts again, and an attached view reloads. The layout pair follows the row pair
// instead of enclosing it: QSortFilterProxyModel cannot follow rows inserted or removed inside a
// layout change and is left with dangling persistent indexes (a crash in any view or selection
// that holds one).
template<typename Item> class ListModelBase : public QAbstractListModel
{
public:
    using Rows = QVector<Item>;

    // Flat lists: an item never has children, so any valid parent has no rows and no columns.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_rows.size();
    }

    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : Item::fieldCount;
    }

    // Display role: the field at the index's column. User role 257 + n: field n. A row outside the
    // model gives an invalid value; a column outside it or a user role the model does not have an
    // empty text. Qt's other standard roles (size hint, font, colours, check state...) expect
    // values of their own types, so they get no value at all and views use their defaults.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        const int row = index.row();
        if (row < 0 || row >= m_rows.size())
            return {};
        const Item &item = m_rows.at(row);
        if (role == Qt::DisplayRole) {
            const int column = index.column();
            if (column >= 0 && column < Item::fieldCount)
                return item.field(column);
        } else if (role < Qt::UserRole) {
            return {};
        } else if (role > Qt::UserRole && role <= Qt::UserRole + Item::fieldCount) {
            return item.field(role - Qt::UserRole - 1);
        }
        return QString();
    }

    QHash<int, QByteArray> roleNames() const override
    {
        static const QHash<int, QByteArray> roles = [] {
            QHash<int, QByteArray> table;
            table.insert(Qt::DisplayRole, QByteArrayLiteral("display"));
            const QVector<QByteArray> &names = Item::fieldNames();
            for (int position = 0; position < names.size(); ++position)
                table.insert(Qt::UserRole + 1 + position, names.at(position));
            return table;
        }();
        return roles;
    }

protected:
    explicit ListModelBase(QObject *parent)
        : QAbstractListModel(parent)
    {
        registerListModelTypes();
    }

    // Emits layoutAboutToBeChanged() now and layoutChanged() when it goes out of scope, so the
    // two always come as a pair around whatever changes in between.
    class LayoutChange
    {
    public:
        explicit LayoutChange(ListModelBase *model)
            : m_model(model)
        {
            emit m_model->layoutAboutToBeChanged();
        }
        ~LayoutChange() { emit m_model->layoutChanged(); }
        LayoutChange(const LayoutChange &) = delete;
        LayoutChange &operator=(const LayoutChange &) = delete;

    private:
        ListModelBase *m_model;
    };

    void announceLayout() { LayoutChange layout(this); }

    // Inserts the records before row `at` (0 to prepend, rowCount() to append). An empty list
    // inserts nothing but still announces the layout.
    bool insertItems(int at, const Rows &items)
    {
        if (!items.isEmpty()) {
            beginInsertRows(QModelIndex(), at, at + items.size() - 1);
            if (at == m_rows.size()) {
                m_rows += items;
            } else {
                for (int i = 0; i < items.size(); ++i)
                    m_rows.insert(at + i, items.at(i));
            }
            endInsertRows();
        }
        announceLayout();
        return true;
    }

    // Removes rows first to last inclusive; both must exist.
    void removeItems(int first, int last)
    {
        beginRemoveRows(QModelIndex(), first, last);
        m_rows.remove(first, last - first + 1);
        endRemoveRows();
        announceLayout();
    }

    // The rule of removeRows: negative arguments, an empty model or a child parent fail; a count
    // of 0 succeeds without a change; a row at or past the end stands for the last row, and the
    // removal stops at the last row that exists.
    bool removeRange(int row, int count, const QModelIndex &parent)
    {
        if (parent.isValid() || row < 0 || count < 0 || m_rows.isEmpty())
            return false;
        if (count == 0)
            return true;
        const int first = std::min(row, m_rows.size() - 1);
        const int last = int(std::min<qint64>(qint64(first) + count - 1, m_rows.size() - 1));
        removeItems(first, last);
        return true;
    }

    void clearItems()
    {
        if (!m_rows.isEmpty())
            removeItems(0, m_rows.size() - 1);
    }

    // Removes the first row, scanning from the top, for which matches(row) holds.
    template<typename Predicate> void removeFirstWhere(Predicate matches)
    {
        const auto found = std::find_if(m_rows.cbegin(), m_rows.cend(), matches);
        if (found != m_rows.cend()) {
            const int row = int(found - m_rows.cbegin());
            removeItems(row, row);
        }
    }

    // Makes the rows equal to items in place, without a model reset: the rows added or dropped
    // at the end are announced as such, then every row takes its new content inside the layout
    // pair.
    void replaceItems(const Rows &items)
    {
        const int oldCount = m_rows.size();
        const int newCount = items.size();
        if (newCount < oldCount) {
            beginRemoveRows(QModelIndex(), newCount, oldCount - 1);
            m_rows.resize(newCount);
            endRemoveRows();
        } else if (newCount > oldCount) {
            beginInsertRows(QModelIndex(), oldCount, newCount - 1);
            std::copy(items.cbegin() + oldCount, items.cend(), std::back_inserter(m_rows));
            endInsertRows();
        }
        LayoutChange layout(this);
        m_rows = items;
    }

private:
    Rows m_rows;
};

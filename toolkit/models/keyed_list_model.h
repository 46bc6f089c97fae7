#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QVariant>
#include <QVariantList>

#include <utility>

// The base of the list models the screens show: a list of rows, each with a key. A new list with
// the same keys in the same order reports only the rows that changed (dataChanged), so the view
// keeps its delegates and its scroll position; any other new list is a reset. A derived model
// holds its rows, names its roles and stores new lists through replaceRows.
class KeyedListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using QAbstractListModel::QAbstractListModel;

    int count() const { return rowCount(); }

signals:
    void countChanged();

protected:
    // Stores `next` in `rows`. `sameKey(a, b)` says whether two rows are the same row;
    // `changed(before, after)` whether a row kept by key is reported as changed.
    template <typename Row, typename SameKey, typename Changed>
    void replaceRows(QList<Row> &rows, QList<Row> next, SameKey sameKey, Changed changed)
    {
        bool sameKeys = next.size() == rows.size();
        for (qsizetype i = 0; sameKeys && i < next.size(); ++i)
            sameKeys = sameKey(rows.at(i), next.at(i));
        if (!sameKeys) {
            const bool countChanges = next.size() != rows.size();
            beginResetModel();
            rows = std::move(next);
            endResetModel();
            if (countChanges)
                emit countChanged();
            return;
        }
        // Over local copies: a view may store another list while it handles a change.
        const QList<Row> previous = std::exchange(rows, next);
        for (int i = 0; i < int(next.size()); ++i) {
            if (changed(previous.at(i), next.at(i)))
                emit dataChanged(index(i), index(i));
        }
    }
};

// Rows for QML as a list: each row (a Q_GADGET value type) as one QVariant.
template <typename Row>
QVariantList variantListOf(const QList<Row> &rows)
{
    QVariantList list;
    list.reserve(rows.size());
    for (const Row &row : rows)
        list.append(QVariant::fromValue(row));
    return list;
}

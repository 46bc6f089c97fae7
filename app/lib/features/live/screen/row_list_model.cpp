#include "features/live/screen/row_list_model.h"

namespace {
QVariant keyOf(const QVariant &row) { return row.toMap().value(QStringLiteral("key")); }
} // namespace

RowListModel::RowListModel(QObject *parent) : QAbstractListModel(parent) {}

int RowListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant RowListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || role != RowRole)
        return {};
    return m_rows.at(index.row());
}

QHash<int, QByteArray> RowListModel::roleNames() const { return {{RowRole, QByteArrayLiteral("row")}}; }

QVariantMap RowListModel::row(int index) const
{
    return index >= 0 && index < m_rows.size() ? m_rows.at(index).toMap() : QVariantMap();
}

void RowListModel::setRows(QVariantList rows)
{
    bool sameKeys = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameKeys && i < rows.size(); ++i)
        sameKeys = keyOf(rows.at(i)) == keyOf(m_rows.at(i));
    if (!sameKeys) {
        const bool countChanges = rows.size() != m_rows.size();
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        if (countChanges)
            emit countChanged();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i) == m_rows.at(i))
            continue;
        m_rows[i] = rows.at(i);
        emit dataChanged(index(int(i)), index(int(i)), {RowRole});
    }
}

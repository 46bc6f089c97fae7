/*
 * Exposes a list of DashboardRow values to QML through three roles. setRows hands the whole new
 * list to KeyedListModel::replaceRows, which does the matching against the current rows and
 * reports the changes.
 */
#include "dashboard_list_model.h"

DashboardListModel::DashboardListModel(QObject *parent) : KeyedListModel(parent) {}

int DashboardListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant DashboardListModel::data(const QModelIndex &index, int role) const
{
    // Rejects an index from another model, an index with a parent or a row past the end, so the
    // at() call below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DashboardRow &row = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        return int(row.kind);
    case KeyRole:
        return row.key;
    case RowRole:
        return QVariant::fromValue(row);
    default:
        return {};
    }
}

QHash<int, QByteArray> DashboardListModel::roleNames() const
{
    return {{KindRole, "kind"}, {KeyRole, "key"}, {RowRole, "row"}};
}

void DashboardListModel::setRows(QList<DashboardRow> rows)
{
    // Passes replaceRows two tests. Rows are the same item when their keys match, and a matched
    // row counts as changed when any field differs under the defaulted operator==.
    replaceRows(
        m_rows, std::move(rows), [](const DashboardRow &a, const DashboardRow &b) { return a.key == b.key; },
        [](const DashboardRow &a, const DashboardRow &b) { return !(a == b); });
}

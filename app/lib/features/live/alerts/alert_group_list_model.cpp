/*
 * Exposes the recent-alerts day groups to QML, each row as a whole alertGroupRow value keyed by
 * its label. setRows matches old and new groups by label. A group counts as changed when any of
 * its fields differs, including any field of any of its cards.
 */
#include "features/live/alerts/alert_group_list_model.h"

QVariantList AlertGroupRow::cardList() const { return variantListOf(cards); }

AlertGroupListModel::AlertGroupListModel(QObject *parent) : KeyedListModel(parent) {}

int AlertGroupListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant AlertGroupListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AlertGroupRow &row = m_rows.at(index.row());
    switch (role) {
    case KeyRole:
        return row.label;
    case RowRole:
        return QVariant::fromValue(row);
    default:
        return {};
    }
}

QHash<int, QByteArray> AlertGroupListModel::roleNames() const { return {{KeyRole, "key"}, {RowRole, "row"}}; }

void AlertGroupListModel::setRows(QList<AlertGroupRow> rows)
{
    replaceRows(
        m_rows, std::move(rows), [](const AlertGroupRow &a, const AlertGroupRow &b) { return a.label == b.label; },
        [](const AlertGroupRow &a, const AlertGroupRow &b) { return !(a == b); });
}

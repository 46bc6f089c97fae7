#pragma once

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QVariantList>

// A list of rows (one QVariantMap each, QML role "row") for a ListView. Rows are matched by
// their "key": when a new list has the same keys in the same order only the changed rows are
// reported, so the view keeps its delegates and its scroll position; otherwise it is reset.
// A model that builds its rows on demand derives from it and overrides rowCount, data, row and rows.
class RowListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by a screen's state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Roles { RowRole = Qt::UserRole + 1 };

    explicit RowListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }
    virtual QVariantList rows() const { return m_rows; }
    Q_INVOKABLE virtual QVariantMap row(int index) const;
    void setRows(QVariantList rows);

signals:
    void countChanged();

private:
    QVariantList m_rows;
};

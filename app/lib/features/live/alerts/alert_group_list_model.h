#pragma once

#include "models/keyed_list_model.h"

#include <QList>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

// What one alert's card on the recent-alerts screen shows (AlertsHistoryScreenState::cardFor).
struct AlertCardRow {
    Q_GADGET
    QML_VALUE_TYPE(alertCardRow)
    Q_PROPERTY(int index MEMBER index)
    Q_PROPERTY(QString channelTitle MEMBER channelTitle)
    Q_PROPERTY(QString line MEMBER line)
    Q_PROPERTY(bool lineIsLive MEMBER lineIsLive)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(bool hasTitle MEMBER hasTitle)
    Q_PROPERTY(QString age MEMBER age)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl)
    Q_PROPERTY(QString badgeIcon MEMBER badgeIcon)
    Q_PROPERTY(QString badgeRole MEMBER badgeRole)
    Q_PROPERTY(bool hasVideo MEMBER hasVideo)
    Q_PROPERTY(QString thumbUrl MEMBER thumbUrl)
    Q_PROPERTY(QString buttonText MEMBER buttonText)
    Q_PROPERTY(bool buttonFilled MEMBER buttonFilled)
public:
    int index = -1;  // of the alert in AlertsHistoryScreenState::events()
    QString channelTitle;
    QString line;
    bool lineIsLive = false;
    QString title;
    bool hasTitle = false;
    QString age;
    QString avatarUrl;  // an https address or ""
    QString badgeIcon;
    QString badgeRole;  // "live", "primary" or "tertiary"
    bool hasVideo = false;
    QString thumbUrl;  // "" without a video
    QString buttonText;
    bool buttonFilled = false;

    bool operator==(const AlertCardRow &) const = default;
};

// One day's group: its label, the label in capitals, and its cards in list order.
struct AlertGroupRow {
    Q_GADGET
    QML_VALUE_TYPE(alertGroupRow)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString heading MEMBER heading)
    // The cards as QML lists them: one alertCardRow each.
    Q_PROPERTY(QVariantList cards READ cardList)
public:
    QString label;
    QString heading;
    QList<AlertCardRow> cards;

    QVariantList cardList() const;
    bool operator==(const AlertGroupRow &) const = default;
};

// The day groups of the recent-alerts screen. Roles: "key" (the group's label, unique in the
// list) and "row" (the alertGroupRow itself).
class AlertGroupListModel : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by the recent-alerts screen's state")
public:
    enum Role { KeyRole = Qt::UserRole + 1, RowRole };

    explicit AlertGroupListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<AlertGroupRow> &rows() const { return m_rows; }
    void setRows(QList<AlertGroupRow> rows);

private:
    QList<AlertGroupRow> m_rows;
};

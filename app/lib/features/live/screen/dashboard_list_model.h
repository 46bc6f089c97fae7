#pragma once

#include "models/keyed_list_model.h"

#include <QList>
#include <QQmlEngine>
#include <QString>

// What a row of the dashboard shows; the view picks its delegate by it.
namespace DashboardRowKind {
Q_NAMESPACE
QML_ELEMENT
enum Kind { Header, Gap, LiveCard, UpcomingCard, IdleTile };
Q_ENUM_NS(Kind)
}  // namespace DashboardRowKind

// One of a channel's recent uploads under its card.
struct UploadRow {
    Q_GADGET
    QML_VALUE_TYPE(uploadRow)
    Q_PROPERTY(QString videoId MEMBER videoId)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString tone MEMBER tone)
    Q_PROPERTY(bool bold MEMBER bold)
    Q_PROPERTY(bool watched MEMBER watched)
    Q_PROPERTY(QString trailing MEMBER trailing)
    Q_PROPERTY(QString trailingText MEMBER trailingText)
    Q_PROPERTY(QString link MEMBER link)
public:
    QString key;
    QString videoId;
    QString title;
    QString icon;
    QString tone;  // "live", "ended", "primary" or "muted"
    bool bold = false;
    bool watched = false;
    QString trailing;  // "watched", "live" or "age"
    QString trailingText;
    QString link;  // "" for none

    bool operator==(const UploadRow &) const = default;
};

// A card's uploads as QML reads them: a list of uploadRow values.
struct UploadRowList {
    Q_GADGET
    QML_FOREIGN(QList<UploadRow>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(UploadRow)
};

// One row of the dashboard: a section header, the gap after a section, or a channel's card or tile.
struct DashboardRow {
    Q_GADGET
    QML_VALUE_TYPE(dashboardRow)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString channelId MEMBER channelId)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl)
    Q_PROPERTY(bool live MEMBER live)
    Q_PROPERTY(QString actionLabel MEMBER actionLabel)
    Q_PROPERTY(QString actionLink MEMBER actionLink)
    Q_PROPERTY(QString actionVideoId MEMBER actionVideoId)
    Q_PROPERTY(QList<UploadRow> videos MEMBER videos)
public:
    DashboardRowKind::Kind kind = DashboardRowKind::Gap;
    QString key;    // unique in the list: the kind with the channel or the section
    QString label;  // of a header
    QString channelId;
    QString title;
    QString subtitle;
    QString avatarUrl;  // an https address or ""
    bool live = false;
    QString actionLabel;    // of a card's button
    QString actionLink;     // "" for none
    QString actionVideoId;  // "" for none
    QList<UploadRow> videos;

    bool operator==(const DashboardRow &) const = default;
};

// The rows of the live dashboard (see DashboardSections and the cards of dashboard_cards.h).
// Roles: "kind" (a DashboardRowKind), "key" and "row" (the dashboardRow itself).
class DashboardListModel : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by the dashboard's state")
public:
    enum Role { KindRole = Qt::UserRole + 1, KeyRole, RowRole };

    explicit DashboardListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<DashboardRow> &rows() const { return m_rows; }
    void setRows(QList<DashboardRow> rows);

private:
    QList<DashboardRow> m_rows;
};

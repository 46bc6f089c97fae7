#pragma once

#include "features/follows/data/default_channel.h"
#include "models/keyed_list_model.h"

#include <QList>
#include <QQmlEngine>
#include <QString>

// What one tile of the channels screen shows (FollowsScreenState::_tile builds it).
struct ChannelTileRow {
    QString channelId;
    QString title;
    QString subtitle;
    QString avatarUrl;  // an https address or ""
    bool live = false;
    bool enabled = false;
    bool newVideoEnabled = false;
    bool showNewVideo = false;  // the new-video row is there only while live alerts are on

    bool operator==(const ChannelTileRow &) const = default;
};

// The channels screen's list: the follow controller's channels themselves (the list is shared,
// not copied), one role per field of their tiles, each tile built only when asked for, so only
// the delegates that exist cost a tile. A new list with the same channels in the same order
// reports only the rows whose tile changed; any other is a reset.
class ChannelListModel : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by the channels screen's state")
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        ChannelIdRole,
        TitleRole,
        SubtitleRole,
        AvatarUrlRole,
        LiveRole,
        AlertsEnabledRole,
        NewVideoEnabledRole,
        ShowNewVideoRole,
    };

    explicit ChannelListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The tile of row `index`; an empty one outside the list.
    ChannelTileRow tile(int index) const;

    const QList<DefaultChannel> &channels() const { return m_channels; }
    void setChannels(QList<DefaultChannel> channels);

private:
    QList<DefaultChannel> m_channels;
};

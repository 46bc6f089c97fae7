/*
 * Presents the follow controller's channel list to QML as one row per DefaultChannel. Tiles are
 * not stored: every tile field is computed on demand through FollowsScreenState::tile. setChannels
 * is the only way rows change. It hands replaceRows two lambdas, one that treats rows as the same
 * channel when their channelId matches, and one that decides whether such a row has changed.
 */
#include "features/follows/screen/channel_list_model.h"

#include "features/follows/screen/follows_screen.h"

namespace {
// Whether two channels may show different tiles (the tile reads only these).
bool tileInputsDiffer(const DefaultChannel &a, const DefaultChannel &b)
{
    return a.enabled != b.enabled || a.newVideoEnabled != b.newVideoEnabled || a.liveStatus != b.liveStatus
           || a.name != b.name || a.handle != b.handle || a.thumbnailUrl != b.thumbnailUrl;
}
}  // namespace

ChannelListModel::ChannelListModel(QObject *parent) : KeyedListModel(parent) {}

int ChannelListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_channels.size());
}

QVariant ChannelListModel::data(const QModelIndex &index, int role) const
{
    // Invalid or child indexes give an empty QVariant, as does any role not listed below.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DefaultChannel &channel = m_channels.at(index.row());
    switch (role) {
    case KeyRole:
        // The row number is part of the key, so row 2 of channel "UCa" gets "2:UCa", and two rows
        // with the same id still get distinct keys.
        return QString(QString::number(index.row()) + u':' + channel.channelId);
    case ChannelIdRole:
        return channel.channelId;
    case TitleRole:
        // Each tile role builds the whole tile anew, so a delegate that reads all seven tile roles
        // builds the same tile seven times.
        return FollowsScreenState::tile(channel).title;
    case SubtitleRole:
        return FollowsScreenState::tile(channel).subtitle;
    case AvatarUrlRole:
        return FollowsScreenState::tile(channel).avatarUrl;
    case LiveRole:
        return FollowsScreenState::tile(channel).live;
    case AlertsEnabledRole:
        return FollowsScreenState::tile(channel).enabled;
    case NewVideoEnabledRole:
        return FollowsScreenState::tile(channel).newVideoEnabled;
    case ShowNewVideoRole:
        return FollowsScreenState::tile(channel).showNewVideo;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChannelListModel::roleNames() const
{
    return {
        {KeyRole, "key"},
        {ChannelIdRole, "channelId"},
        {TitleRole, "title"},
        {SubtitleRole, "subtitle"},
        {AvatarUrlRole, "avatarUrl"},
        {LiveRole, "live"},
        {AlertsEnabledRole, "alertsEnabled"},
        {NewVideoEnabledRole, "newVideoEnabled"},
        {ShowNewVideoRole, "showNewVideo"},
    };
}

ChannelTileRow ChannelListModel::tile(int index) const
{
    return index >= 0 && index < m_channels.size() ? FollowsScreenState::tile(m_channels.at(index)) : ChannelTileRow();
}

void ChannelListModel::setChannels(QList<DefaultChannel> channels)
{
    // QList copies share their data, so a list handed over unchanged from the controller is caught
    // here and skips all comparison.
    if (channels.isSharedWith(m_channels))
        return;
    replaceRows(
        m_channels, std::move(channels),
        [](const DefaultChannel &a, const DefaultChannel &b) { return a.channelId == b.channelId; },
        [](const DefaultChannel &before, const DefaultChannel &now) {
            // The field check runs first because it is cheap. The two tiles are built and compared
            // only when it finds a difference, so a row counts as changed only if what its tile
            // shows really differs.
            return tileInputsDiffer(before, now)
                   && !(FollowsScreenState::tile(before) == FollowsScreenState::tile(now));
        });
}

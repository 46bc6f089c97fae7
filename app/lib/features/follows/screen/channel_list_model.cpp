#include "features/follows/screen/channel_list_model.h"

#include "features/follows/screen/follows_screen.h"

using namespace Qt::StringLiterals;

namespace {
// Whether two channels may show different tiles (the tile reads only these).
bool tileInputsDiffer(const DefaultChannel &a, const DefaultChannel &b)
{
    return a.enabled != b.enabled || a.newVideoEnabled != b.newVideoEnabled || a.liveStatus != b.liveStatus
        || a.name != b.name || a.handle != b.handle || a.thumbnailUrl != b.thumbnailUrl;
}

bool sameChannelsInOrder(const QList<DefaultChannel> &a, const QList<DefaultChannel> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).channelId != b.at(i).channelId)
            return false;
    }
    return true;
}
} // namespace

ChannelListModel::ChannelListModel(QObject *parent) : RowListModel(parent) {}

int ChannelListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_channels.size()); }

QVariant ChannelListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_channels.size() || role != RowRole)
        return {};
    return row(index.row());
}

QVariantMap ChannelListModel::row(int index) const
{
    if (index < 0 || index >= m_channels.size())
        return {};
    const DefaultChannel &channel = m_channels.at(index);
    QVariantMap tile = FollowsScreenState::tile(channel);
    tile.insert(u"key"_s, QString::number(index) + u':' + channel.channelId);
    return tile;
}

QVariantList ChannelListModel::rows() const
{
    QVariantList all;
    all.reserve(m_channels.size());
    for (int i = 0; i < int(m_channels.size()); ++i)
        all.append(row(i));
    return all;
}

void ChannelListModel::setChannels(QList<DefaultChannel> channels)
{
    if (channels.isSharedWith(m_channels))
        return;
    if (!sameChannelsInOrder(channels, m_channels)) {
        const bool countChanges = channels.size() != m_channels.size();
        beginResetModel();
        m_channels = std::move(channels);
        endResetModel();
        if (countChanges)
            emit countChanged();
        return;
    }
    const QList<DefaultChannel> previous = std::exchange(m_channels, channels);
    // Over the local copies: a view may set another list while it handles a change.
    for (int i = 0; i < int(channels.size()); ++i) {
        const DefaultChannel &before = previous.at(i), &now = channels.at(i);
        if (tileInputsDiffer(before, now) && FollowsScreenState::tile(before) != FollowsScreenState::tile(now))
            emit dataChanged(index(i), index(i), {RowRole});
    }
}

#pragma once

#include "features/live/screen/row_list_model.h"
#include "features/follows/data/default_channel.h"

#include <QList>

// The channels screen's list: the follow controller's channels themselves (the list is shared,
// not copied) with one tile each (QML role "row", see FollowsScreenState::tile plus its "key"),
// built only when asked for, so only the delegates that exist cost a tile. A new list with the
// same channels in the same order reports only the rows whose tile changed; any other is a reset.
class ChannelListModel : public RowListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit ChannelListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariantList rows() const override;
    QVariantMap row(int index) const override;

    const QList<DefaultChannel> &channels() const { return m_channels; }
    void setChannels(QList<DefaultChannel> channels);

private:
    QList<DefaultChannel> m_channels;
};

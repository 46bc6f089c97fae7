#pragma once

#include "features/follows/screen/channel_list_model.h"
#include "features/follows/data/default_channel.h"
#include "features/follows/data/follow_controller.h"

#include "async/running_tasks.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QUrl>

#include <optional>

class AppDependencies;
class Router;

// The state of the channels screen (page "/follows"): the whole catalogue of the follow
// controller, one tile per channel with its two alert switches, and the way to each channel's
// pattern screen. FollowsScreen.qml creates one and lays out `channels`.
class FollowsScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(Body body READ body NOTIFY bodyChanged)
    Q_PROPERTY(ChannelListModel *channels READ channels CONSTANT)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString refreshTooltip READ refreshTooltip CONSTANT)
    Q_PROPERTY(QString requestLabel READ requestLabel CONSTANT)
    Q_PROPERTY(QString intro READ intro CONSTANT)
    Q_PROPERTY(QString emptyTitle READ emptyTitle CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(QString patternTooltip READ patternTooltip CONSTANT)
    Q_PROPERTY(QString newVideoTitle READ newVideoTitle CONSTANT)
    Q_PROPERTY(QString newVideoSubtitle READ newVideoSubtitle CONSTANT)
public:
    enum Body { Loading, Empty, List };
    Q_ENUM(Body)

    static const QUrl &patternScreenPage();

    // As QML creates it: reaches the follow controller and the router through AppDependencies
    // when complete.
    explicit FollowsScreenState(QObject *parent = nullptr);
    // Over the given dependencies, set up at once.
    explicit FollowsScreenState(const AppDependencies &dependencies, QObject *parent = nullptr);

    Body body() const { return m_body; }
    ChannelListModel *channels() const { return m_channels; }
    bool refreshing() const { return m_pulls->running(); }

    QString title() const { return QStringLiteral("Channels"); }
    QString refreshTooltip() const { return QStringLiteral("Refresh"); }
    QString requestLabel() const { return QStringLiteral("Request a channel"); }
    QString intro() const { return QStringLiteral("Switch on the YouTubers you want live alerts for."); }
    QString emptyTitle() const { return QStringLiteral("No channels yet"); }
    QString emptyText() const;
    QString patternTooltip() const { return QStringLiteral("When they\u2019re usually live"); }
    QString newVideoTitle() const { return QStringLiteral("Also alert me for new videos"); }
    QString newVideoSubtitle() const { return QStringLiteral("Not just live \u2014 also when they upload"); }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void pullToRefresh();
    Q_INVOKABLE void setEnabled(const QString &channelId, bool value);
    Q_INVOKABLE void setNewVideoEnabled(const QString &channelId, bool value);
    // Pushes the channel's pattern screen.
    Q_INVOKABLE void showPattern(const QString &channelId);
    // The back arrow: the page below.
    Q_INVOKABLE void back();

    void rebuild();

    void classBegin() override {}
    void componentComplete() override;

    QCoro::Task<> runPullToRefresh();

    // One tile of the list.
    static ChannelTileRow tile(const DefaultChannel &channel);

signals:
    void bodyChanged();
    void refreshingChanged();

private:
    friend struct FollowsScreenStateTestAccess;

    // The tile's subtitle: "LIVE now", "Upcoming stream", or the handle ("Not live" without one).
    static QString subtitle(const DefaultChannel &channel);
    FollowController *controller() const { return m_controller; }

    void use(const AppDependencies &dependencies);
    void attach(FollowController *controller);
    Router &router() const;

    QPointer<FollowController> m_controller;
    Router *m_router = nullptr;  // nullptr: the application's
    ChannelListModel *m_channels = nullptr;
    Body m_body = Empty;
    RunningTasks *m_pulls = nullptr;  // the pulls under way
};

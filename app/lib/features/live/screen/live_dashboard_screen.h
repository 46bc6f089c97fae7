#pragma once

#include "features/live/screen/card_cache.h"
#include "features/live/screen/dashboard_cards.h"
#include "features/follows/data/follow_controller.h"
#include "ui/ui_theme.h"

#include "async/running_tasks.h"

#include <QCoroTask>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QTimer>

#include <functional>
#include <optional>

class AppDependencies;
class Clock;
class Router;

// What an action of the dashboard's app bar does.
namespace DashboardActionKind {
Q_NAMESPACE
QML_ELEMENT
enum Kind { Refresh, Alerts, Follows, Settings };
Q_ENUM_NS(Kind)
}  // namespace DashboardActionKind

// One action of the dashboard's app bar.
struct DashboardAction {
    Q_GADGET
    QML_VALUE_TYPE(dashboardAction)
    Q_PROPERTY(DashboardActionKind::Kind kind MEMBER kind)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString tooltip MEMBER tooltip)
    Q_PROPERTY(QString icon MEMBER icon)
public:
    DashboardActionKind::Kind kind = DashboardActionKind::Refresh;  // what runAction does with it
    QString name;                                                   // the stem of its button's object name
    QString tooltip;
    QString icon;

    bool operator==(const DashboardAction &) const = default;
};

// The app bar's actions as QML reads them: a list of dashboardAction values.
struct DashboardActionList {
    Q_GADGET
    QML_FOREIGN(QList<DashboardAction>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(DashboardAction)
};

// The state of the live dashboard (page "/live"): the enabled channels in three sections
// (live now, scheduled, watching) from the follow controller, refreshed every 60 seconds while
// the page lives. LiveDashboardScreen.qml creates one and lays out `items`.
class LiveDashboardScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The page item; the first load waits for the end of its first frame.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(Body body READ body NOTIFY bodyChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY bodyChanged)
    Q_PROPERTY(DashboardListModel *items READ items CONSTANT)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QList<DashboardAction> actions READ actions CONSTANT)
    Q_PROPERTY(QString chooseChannelsLabel READ chooseChannelsLabel CONSTANT)
    Q_PROPERTY(QString noneEnabledTitle READ noneEnabledTitle CONSTANT)
    Q_PROPERTY(QString noneEnabledText READ noneEnabledText CONSTANT)
    Q_PROPERTY(QString errorTitle READ errorTitle CONSTANT)
    Q_PROPERTY(QString retryLabel READ retryLabel CONSTANT)
public:
    enum Body { Loading, Error, NoneEnabled, Content };
    Q_ENUM(Body)

    static constexpr int kRefreshIntervalMs = 60'000;

    // As QML creates it: reaches the follow controller, the router and the clock through
    // AppDependencies when complete.
    explicit LiveDashboardScreenState(QObject *parent = nullptr);
    // Over the given dependencies, set up at once (the first load comes on the next turn of the
    // event loop when there is no view).
    explicit LiveDashboardScreenState(const AppDependencies &dependencies, QObject *parent = nullptr);
    ~LiveDashboardScreenState() override;

    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    Body body() const { return m_body; }
    QString errorText() const { return m_errorText; }
    DashboardListModel *items() const { return m_items; }
    bool refreshing() const { return m_pulls->running(); }

    QString title() const { return QStringLiteral("Followed channels"); }
    // The app bar's actions in order.
    static QList<DashboardAction> actions();
    QString chooseChannelsLabel() const { return QStringLiteral("Choose channels"); }
    QString noneEnabledTitle() const { return QStringLiteral("No channels switched on"); }
    QString noneEnabledText() const;
    QString errorTitle() const { return QStringLiteral("Something went wrong"); }
    QString retryLabel() const { return QStringLiteral("Retry"); }

    // Refresh: the follow controller's refresh; the others open their page.
    Q_INVOKABLE void runAction(DashboardActionKind::Kind kind);
    // The follow controller's refresh, not awaited.
    Q_INVOKABLE void refresh();
    // Pull-to-refresh: `refreshing` stays on until the refresh completes.
    Q_INVOKABLE void pullToRefresh();
    // "Retry" of the error state: the follow controller's load.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void openFollows();
    // The open action of every card, tile and row; "" is no link / no video.
    Q_INVOKABLE void openVideo(const QString &link, const QString &videoId);
    // The colour of an upload row's tone in `theme` (see dashboard_cards::toneColour).
    Q_INVOKABLE QColor toneColour(const QString &tone, UiTheme *theme) const;

    DashboardTime currentTime() const;
    // Rebuilds the body from the observed values: at every change of one, every stored reply and
    // every tick; only rows whose contents changed are reported to the view.
    void rebuild();

    void classBegin() override {}
    void componentComplete() override;

    // Marks the video watched (not awaited) and opens the link in the browser; nothing at all
    // without a link.
    QCoro::Task<> runOpenVideo(std::optional<QString> link, std::optional<QString> videoId = std::nullopt);
    QCoro::Task<> runPullToRefresh();

signals:
    void viewChanged();
    void bodyChanged();
    void refreshingChanged();

private:
    friend struct LiveDashboardScreenStateTestAccess;

    FollowController *controller() const { return m_controller; }
    const QTimer *refreshTimer() const { return m_refreshTimer; }

    void initState();
    void use(const AppDependencies &dependencies);
    void attach(FollowController *controller);
    void afterFirstFrame();
    void whenFirstFrameEnds();
    void push(const QString &location);
    void setBody(Body body, const QString &errorText);

    QPointer<QQuickItem> m_view;
    QPointer<FollowController> m_controller;
    const Clock *m_clock;
    Router *m_router = nullptr;
    QTimer *m_refreshTimer = nullptr;
    DashboardListModel *m_items = nullptr;
    CardCache m_cards;
    Body m_body = NoneEnabled;
    QString m_errorText;
    RunningTasks *m_pulls = nullptr;  // the pulls under way
    int m_rangeListener = 0;
    bool m_loadScheduled = false;
    bool m_initialised = false;
};

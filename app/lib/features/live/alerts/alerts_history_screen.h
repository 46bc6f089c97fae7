#pragma once

#include "async/running_tasks.h"
#include "clock/clock.h"
#include "features/live/alerts/alert_group_list_model.h"
#include "features/live/alerts/alerts_history_sources.h"
#include "features/live/data/alert_event.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QTimeZone>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <optional>

class AppDependencies;

// The state of the recent-alerts screen ("/alerts"): the pending or finished load of the
// back end's recent alerts, grouped under day headings, and every text of its cards.
//
// Loads are not serialised: each refresh starts a new load at once and only the newest one
// changes what is shown; an older load that completes later is dropped.
class AlertsHistoryScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(AlertGroupListModel *groups READ groups CONSTANT)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString refreshTip READ refreshTip CONSTANT)
    Q_PROPERTY(QString errorTitle READ errorTitle CONSTANT)
    Q_PROPERTY(QString retryText READ retryText CONSTANT)
    Q_PROPERTY(QString emptyTitle READ emptyTitle CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
public:
    enum Status { Loading, Failed, Empty, Loaded };
    Q_ENUM(Status)

    // Everything the screen reaches outside itself.
    using Sources = AlertsHistorySources;

    // For QML: the sources come from AppDependencies of the engine when the screen is built
    // (those it carries, else sourcesFrom() it).
    explicit AlertsHistoryScreenState(QObject *parent = nullptr);
    // With given sources; initState() starts the first load.
    explicit AlertsHistoryScreenState(Sources sources, QObject *parent = nullptr);

    // The sources built from the objects of AppDependencies and the update service.
    static Sources sourcesFrom(const AppDependencies &dependencies);

    Status status() const { return m_status; }
    AlertGroupListModel *groups() const { return m_groups; }
    bool refreshing() const { return m_pulls->running(); }
    const QList<AlertEvent> &events() const { return m_events; }
    // How many loads have been started (each replaces the one before as the one shown).
    int loadCount() const { return m_generation; }

    QString title() const { return QStringLiteral("Recent alerts"); }
    QString refreshTip() const { return QStringLiteral("Refresh"); }
    QString errorTitle() const { return QStringLiteral("Couldn't load your alerts"); }
    QString retryText() const { return QStringLiteral("Retry"); }
    QString emptyTitle() const { return QStringLiteral("No alerts yet"); }
    QString emptyText() const;

    // Starts the first load. QML calls it once the screen is built.
    void initState();
    void classBegin() override {}
    void componentComplete() override;

    // The app bar's action and "Retry": a new load, not waited for.
    Q_INVOKABLE void refresh();
    // The pull-to-refresh gesture: like refresh(), with `refreshing` on until that load ends.
    Q_INVOKABLE void pullRefresh();
    // A card's button: the alert at `index` of events().
    Q_INVOKABLE void open(int index);

    // The card of the alert at `index` of events().
    AlertCardRow cardFor(const AlertEvent &event, int index) const;

signals:
    void changed();
    void refreshingChanged();

private:
    friend struct AlertsHistoryScreenStateTestAccess;

    // The alerts to show: the reply, without test alerts unless test builds are received.
    QCoro::Task<QList<AlertEvent>> runLoad();
    // Starts a new load, shows its progress at once, and completes when that load has ended.
    QCoro::Task<> runRefresh();
    // The day groups of a non-empty list, in first-seen order (see cardFor).
    QList<AlertGroupRow> buildList(const QList<AlertEvent> &events) const;
    // The day heading of a time in milliseconds since the epoch (a time outside the calendar's
    // range gives its number).
    QString dayLabel(std::int64_t createdAt) const;
    // Opens the alert's video: marks it watched, then opens its link; nothing without a link.
    void openEvent(const AlertEvent &event);
    // Texts of a card.
    QString firedAgo(std::int64_t createdAt) const;
    QString line(const AlertEvent &event) const;
    std::optional<QString> hhmm(const std::optional<QString> &iso) const;

    static QCoro::Task<> runLoad(QPointer<AlertsHistoryScreenState> self, int generation,
                                 QCoro::Task<QList<AlertEvent>> load);
    void apply(int generation, const QList<AlertEvent> &events);
    void fail(int generation);
    const Clock &clock() const;
    QDateTime now() const;

    Sources m_sources;
    bool m_hasSources = false;
    bool m_started = false;
    Status m_status = Loading;
    QList<AlertEvent> m_events;
    AlertGroupListModel *m_groups = new AlertGroupListModel(this);
    int m_generation = 0;                            // the load being shown
    RunningTasks *m_pulls = new RunningTasks(this);  // the pull under way
};

#pragma once

#include "features/follows/data/default_channel.h"
#include "features/live/data/live_alert_repository.h"
#include "observable/observable.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <exception>
#include <optional>

class AppNotificationService;

// The signed-in user's view of the channel catalogue for the screens: the channels with their
// two alert switches, the watched videos, whether a load is under way and the last failure.
//
// A failed switch undoes only its own change (when nothing changed that switch since). A load or
// refresh that completes after clear() stores nothing, and keeps the videos marked watched
// while it was under way.
class FollowController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
public:
    static constexpr const char *kTestVideoId = "TEST_SPOOF_VIDEO";

    FollowController(AppNotificationService &notifications, LiveAlertRepository &repository, QObject *parent = nullptr);

    Observable<QList<DefaultChannel>> channels;
    Observable<bool> loading{false};
    Observable<std::optional<QString>> error;
    Observable<QSet<QString>> watched;

    // Fetches the catalogue with the loading flag shown; keeps a failure as the error text. A
    // load asked for while another is under way completes with that one (one fetch for both).
    QCoro::Task<> load();
    // Fetches the catalogue silently; keeps a failure as the error text.
    QCoro::Task<> refresh();
    // Empties the list and the watched set and clears the error; sends nothing.
    void clear();
    // Switch one channel's live alerts or new-video alerts: shown at once, undone on failure.
    QCoro::Task<> setEnabled(QString channelId, bool enabled);
    QCoro::Task<> setNewVideoEnabled(QString channelId, bool enabled);
    // Asks for a channel to be added; a failure reaches the caller.
    QCoro::Task<ChannelRequestResult> request(QString text);
    // Adds the video to the watched set at once and reports it; a failure is only logged.
    QCoro::Task<> markWatched(std::optional<QString> videoId);

    bool isLoading() const { return loading.value(); }
    QString errorText() const { return error.value().value_or(QString()); }

signals:
    void loadingChanged();
    void errorChanged();
    void channelsChanged();
    void watchedChanged();
    // A load or refresh has stored the list and watched set it fetched, also when they are the
    // same as before: what is shown against the clock is due to be built again.
    void stored();
    // The load under way has completed.
    void loadFinished();

private:
    friend struct FollowControllerTestAccess;

    // An error's text without one leading "Exception: ".
    static QString message(std::exception_ptr error);
    static QString message(const QString &text);

    enum class Switch { live, newVideo };

    QCoro::Task<> reconcileSubscriptions(QList<DefaultChannel> channels);
    QCoro::Task<> applySwitch(Switch which, QString channelId, bool value);
    QSet<QString> withMarkedSince(QSet<QString> loaded, const QSet<QString> &before) const;
    void storeWatched(QSet<QString> next);

    AppNotificationService &m_notifications;
    LiveAlertRepository &m_repository;
    int m_clears = 0;  // counts clear() calls; a fetch begun before one is dropped
    bool m_loadUnderWay = false;
    quint64 m_loadsDone = 0;
};

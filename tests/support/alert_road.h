#pragma once

// The whole road of an alert in one process: the stand-in back end on 127.0.0.1, a faked
// identity provider, the real API client and repository, the toast layer on a private D-Bus
// session with a recording notification server, and a stand-in image host.

#include "support/backend_fixture.h"
#include "support/image_host.h"
#include "support/clocks/test_clock.h"

#include "core/api/api_client.h"
#include "core/notifications/app_notification_service.h"
#include "core/notifications/local_notifier.h"
#include "features/live/data/live_alert_repository.h"
#include "observable/observable.h"
#include "support/fake_notification_server.h"
#include "support/private_bus.h"
#include "toast/toast_service.h"

#include <QDateTime>

#include <chrono>
#include <memory>

struct AlertRoad {
    static constexpr const char *kUid = "user-alerts";

    // A clock shared by the back end and the client; starts at the current minute.
    TestClock clock{QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch() / 60'000 * 60'000, Qt::UTC)};

    PrivateBus bus;
    std::unique_ptr<FakeNotificationServer> server;
    std::unique_ptr<ToastService> toasts;
    Observable<bool> testBuilds{false};
    std::unique_ptr<LocalNotifier> notifier;
    std::unique_ptr<AppNotificationService> notifications;
    std::unique_ptr<DevBackend> backend;
    FakeIdentity identity;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<LiveAlertRepository> repository;
    QList<AlertNotification> taps;
    bool serverStarted = false;

    explicit AlertRoad(const QString &name,
                       std::chrono::milliseconds receiveTimeout = std::chrono::milliseconds(15'000))
    {
        server = std::make_unique<FakeNotificationServer>(bus.connect(name + QStringLiteral("-server")));
        serverStarted = bus.isRunning() && server->start();
        toasts = std::make_unique<ToastService>(bus.connect(name + QStringLiteral("-client")));
        notifier = std::make_unique<LocalNotifier>(*toasts, testBuilds);
        notifications = std::make_unique<AppNotificationService>(*notifier);
        notifications->setOnTap([this](const AlertNotification &a) { taps << a; });
        DevBackend::Options options;
        options.clockMs = [this] { return clock.msecs(); };
        backend = std::make_unique<DevBackend>(options);
        identity.signIn(QLatin1String(kUid));
        ApiClient::Options apiOptions;
        apiOptions.identity = &identity.identity();
        apiOptions.receiveTimeout = receiveTimeout;
        if (backend->start() != 0) {
            apiOptions.baseUrl = QUrl(backend->baseUrl());
            api = std::make_unique<ApiClient>(apiOptions);
            repository = std::make_unique<LiveAlertRepository>(*api);
        }
    }

    bool isReady() const { return serverStarted && repository; }

    QDateTime now() const { return clock.nowUtc(); }

    // Emits an alert for the signed-in user; returns the event as the back end keeps it.
    QJsonObject emitAlert(QJsonObject spec)
    {
        spec.insert(QStringLiteral("uid"), QLatin1String(kUid));
        return backend->emitAlert(spec).value(QStringLiteral("event")).toObject();
    }

    // The back end's calls of one method and path, in order.
    QJsonArray calls(const QString &method, const QString &pathPrefix) const
    {
        QJsonArray out;
        for (const QJsonValue &v : backend->log()) {
            const QJsonObject c = v.toObject();
            if (c.value(QStringLiteral("method")).toString() == method
                && c.value(QStringLiteral("path")).toString().startsWith(pathPrefix))
                out.append(c);
        }
        return out;
    }
};

// The floor of the signed-in start: only the I/O that start needs, each step as soon as it can
// run. The kept session is read from the secret store (the entry the auth plug-in keeps), its ID
// token renewed at the Secure Token endpoint unless the kept one is still fresh, "/channels" is
// fetched with it, and a bare Qt Quick window of the host's size shows its first frame after the
// reply is in. Endpoints and the store key come from the build settings in VANTOREL_BUILD_SETTINGS.
// Writes the steady-clock time of that frame into VANTOREL_FIRST_FRAME_FILE.
// Then it keeps doing the network work of an idle signed-in application and nothing else: a GET
// of "/alerts" every 30 s and of "/channels" every 60 s, each reply read and dropped (the floor of
// the idle CPU figure).
#include "common/bare_view.h"
#include "common/bench_support.h"
#include "engine/frame_stamp.h"

#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QUrlQuery>

#include <qt6keychain/keychain.h>

#include <atomic>
#include <cstdio>

namespace {

[[noreturn]] void fail(const QString &text)
{
    std::fprintf(stderr, "signed_in_floor: %s\n", qPrintable(text));
    std::exit(1);
}

}  // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QFile file(qEnvironmentVariable("VANTOREL_BUILD_SETTINGS"));
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read the build settings named in VANTOREL_BUILD_SETTINGS"));
    const QJsonObject settings = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonObject firebase = settings.value(QLatin1String("firebase")).toObject();
    const QString apiKey = firebase.value(QLatin1String("apiKey")).toString();
    const QString storeKey = QStringLiteral("[DEFAULT]/") + firebase.value(QLatin1String("projectId")).toString();
    const QUrl secureToken(settings.value(QLatin1String("secureTokenUrl")).toString());
    const QString apiBase = settings.value(QLatin1String("apiBaseUrl")).toString();
    const QUrl channels(apiBase + QStringLiteral("/channels"));

    QNetworkAccessManager network;
    QQuickView view;
    bench::setUpBareView(view, QStringLiteral("Floor"));

    // The frame after the reply is the one that counts.
    const QByteArray path = qgetenv("VANTOREL_FIRST_FRAME_FILE");
    std::atomic_bool replied{false}, written{false};
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [&] {
            if (replied.load() && !written.exchange(true) && !path.isEmpty())
                engine::writeSteadyClockNow(path);
        },
        Qt::DirectConnection);

    QString token;
    const auto get = [&](const QUrl &url) {
        QNetworkRequest request(url);
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        request.setRawHeader("Accept", "application/json");
        return network.get(request);
    };
    // The idle work: what the application's alert poll and dashboard refresh send, nothing more.
    QTimer idle;
    int ticks = 0;
    QObject::connect(&idle, &QTimer::timeout, &view, [&] {
        QUrl alerts(apiBase + QStringLiteral("/alerts"));
        // "floor" tells these polls apart from the application's in the back end's log.
        alerts.setQuery(QStringLiteral("since=") + QString::number(QDateTime::currentMSecsSinceEpoch())
                        + QStringLiteral("&floor=1"));
        for (const QUrl &url : ++ticks % 2 ? QList<QUrl>{alerts} : QList<QUrl>{alerts, channels}) {
            QNetworkReply *reply = get(url);
            QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
                reply->readAll();
                reply->deleteLater();
            });
        }
    });
    const auto fetchChannels = [&](const QString &idToken) {
        token = idToken;
        QNetworkReply *reply = get(channels);
        QObject::connect(reply, &QNetworkReply::finished, &view, [&, reply] {
            reply->deleteLater();
            if (reply->error() != QNetworkReply::NoError || reply->readAll().isEmpty())
                fail(QStringLiteral("GET /channels failed: ") + reply->errorString());
            replied.store(true);
            view.rootObject()->setProperty("color", QStringLiteral("whitesmoke"));
            idle.start(30'000);
        });
    };
    const auto renew = [&](const QString &refreshToken) {
        QUrl url = secureToken;
        url.setPath(url.path() + QStringLiteral("/v1/token"));
        url.setQuery(QStringLiteral("key=") + apiKey);
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
        form.addQueryItem(QStringLiteral("refresh_token"), refreshToken);
        QNetworkReply *reply = network.post(request, form.toString(QUrl::FullyEncoded).toUtf8());
        QObject::connect(reply, &QNetworkReply::finished, &view, [&, reply] {
            reply->deleteLater();
            const QString idToken =
                QJsonDocument::fromJson(reply->readAll()).object().value(QLatin1String("id_token")).toString();
            if (idToken.isEmpty())
                fail(QStringLiteral("the token renewal failed: ") + reply->errorString());
            fetchChannels(idToken);
        });
    };

    auto *job = new QKeychain::ReadPasswordJob(QStringLiteral("vantorel/firebase_auth"), &app);
    job->setInsecureFallback(false);
    job->setKey(storeKey);
    QObject::connect(job, &QKeychain::Job::finished, &view, [&, job] {
        if (job->error() != QKeychain::NoError)
            fail(QStringLiteral("the secret store has no session: ") + job->errorString());
        const QJsonObject secret = QJsonDocument::fromJson(job->binaryData()).object();
        const QString idToken = secret.value(QLatin1String("idToken")).toString();
        const qint64 expiresAtMs = qint64(secret.value(QLatin1String("idTokenExpiresAtMs")).toDouble());
        if (!idToken.isEmpty() && QDateTime::currentMSecsSinceEpoch() + 60'000 < expiresAtMs)
            fetchChannels(idToken);
        else
            renew(secret.value(QLatin1String("refreshToken")).toString());
    });
    job->start();
    view.show();
    return app.exec();
}

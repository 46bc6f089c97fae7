#pragma once

// Test helper: the stand-in back end in-process on 127.0.0.1, an identity whose auth plug-in is
// faked on a private messenger, calls of the control API, and all of them together with the real
// API client and repository (BackendStack).

#include "dev_backend.h"
#include "token_check.h"

#include "core/api/api_client.h"
#include "features/live/data/live_alert_repository.h"

#include "http/http_client.h"
#include "identity/identity.h"
#include "support/await.h"

#include <engine/method_channel.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <memory>

// The Firebase auth plug-in's side of "getIdToken", answered from `token` or failing.
class FakeIdentity {
public:
    FakeIdentity()
        : m_plugin(&m_messenger, QStringLiteral("vantorel/firebase_auth"), engine::ChannelSide::plugin),
          m_identity(std::make_unique<Identity>(&m_messenger))
    {
        m_plugin.setMethodCallHandler([this](const QString &method, const QVariant &, engine::MethodResult result) {
            if (method != QLatin1String("getIdToken")) {
                result.notImplemented();
                return;
            }
            ++tokenRequests;
            if (failWith.isEmpty())
                result.success(token);
            else
                result.error(QStringLiteral("token-failed"), failWith);
        });
    }

    Identity &identity() { return *m_identity; }

    // Signs `uid` in with an emulator-shaped token for `projectId`.
    void signIn(const QString &uid, const QString &projectId = QStringLiteral("demo-vantorel"))
    {
        token = QString::fromLatin1(makeEmulatorToken(uid, projectId, QDateTime::currentSecsSinceEpoch()));
        m_identity->setState(IdentityUser{uid, uid, uid + QStringLiteral("@example.invalid"), {}});
    }
    void signOut() { m_identity->setState(std::nullopt); }

    QString token;
    QString failWith;  // when set, getIdToken fails with this message
    int tokenRequests = 0;

private:
    engine::Messenger m_messenger;
    engine::MethodChannel m_plugin;
    std::unique_ptr<Identity> m_identity;
};

// Calls of the back end's control API.
class Control {
public:
    explicit Control(const DevBackend &backend) : m_base(backend.baseUrl()) {}

    QJsonObject call(const QByteArray &method, const QString &path, const QJsonObject &body = {})
    {
        HttpRequest request;
        request.method = method;
        request.url = QUrl(m_base + path);
        if (method != "GET" && method != "DELETE") {
            request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
            request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
        }
        const HttpResponse response = awaitTask(m_http.send(request));
        return QJsonDocument::fromJson(response.body).object();
    }
    void fail(const QJsonObject &spec) { call("POST", QStringLiteral("/_control/fail"), spec); }
    QJsonObject alert(const QJsonObject &spec) { return call("POST", QStringLiteral("/_control/alert"), spec); }
    QJsonArray log() { return call("GET", QStringLiteral("/_control/log")).value(QStringLiteral("calls")).toArray(); }
    QJsonObject lastCall()
    {
        const QJsonArray calls = log();
        return calls.isEmpty() ? QJsonObject() : calls.last().toObject();
    }
    QJsonObject state(const QString &uid) { return call("GET", QStringLiteral("/_control/state?uid=") + uid); }
    void reset() { call("POST", QStringLiteral("/_control/reset")); }

private:
    QString m_base;
    HttpClient m_http;
};

// The stand-in back end with `uid` signed in, reached through the real API client and repository.
// Members are made in this order and taken down in the reverse one.
struct BackendStack {
    std::unique_ptr<DevBackend> backend;
    std::unique_ptr<FakeIdentity> identity;
    std::unique_ptr<Control> control;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<LiveAlertRepository> repository;

    explicit BackendStack(std::chrono::milliseconds receiveTimeout, const QString &uid = QStringLiteral("alice"))
        : backend(std::make_unique<DevBackend>()), m_receiveTimeout(receiveTimeout), m_uid(uid)
    {
    }

    // Starts the back end and builds the rest on it; false when the back end cannot listen.
    bool start()
    {
        if (backend->start() == 0)
            return false;
        identity = std::make_unique<FakeIdentity>();
        identity->signIn(m_uid);
        control = std::make_unique<Control>(*backend);
        ApiClient::Options options;
        options.baseUrl = QUrl(backend->baseUrl());
        options.receiveTimeout = m_receiveTimeout;
        options.identity = &identity->identity();
        api = std::make_unique<ApiClient>(options);
        repository = std::make_unique<LiveAlertRepository>(*api);
        return true;
    }

    ~BackendStack()
    {
        repository.reset();
        api.reset();
        control.reset();
        identity.reset();
        backend.reset();
    }

private:
    std::chrono::milliseconds m_receiveTimeout;
    QString m_uid;
};

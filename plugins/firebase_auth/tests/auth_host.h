#pragma once

// Test harness: the Firebase Auth emulator on loopback, the settings file that points the
// plug-in at it, and a host (messenger, core and auth plug-ins) with the application's identity
// client on top.

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "firebase_auth/firebase_auth_plugin.h"
#include "firebase_core/firebase_core_plugin.h"
#include "identity/identity.h"
#include "support/await.h"
#include "support/devstack_peer.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace auth_host {

inline const QString kProject = QStringLiteral("demo-vantorel");

// The emulator and the build settings for it; the settings are read once per process.
class Emulator {
public:
    bool start()
    {
        m_peer = std::make_unique<DevstackPeer>(QStringLiteral("start-auth-emulator"),
                                                QStringList{QStringLiteral("--port"),
                                                            QString::number(DevstackPeer::freePort()),
                                                            QStringLiteral("--project"), kProject});
        if (!m_peer->start()) {
            m_error = m_peer->error();
            return false;
        }
        const QString base = m_peer->url().toString();
        const QJsonObject settings{{"identityToolkitUrl", base + QStringLiteral("/identitytoolkit.googleapis.com")},
                                   {"secureTokenUrl", base + QStringLiteral("/securetoken.googleapis.com")}};
        QFile file(m_dir.filePath(QStringLiteral("build_settings.json")));
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(settings).toJson());
        file.close();
        qputenv("VANTOREL_BUILD_SETTINGS", file.fileName().toLocal8Bit());
        return true;
    }
    const QString &error() const { return m_error; }
    QUrl url() const { return m_peer->url(); }

    // Deletes every account of the project (the emulator's own REST API).
    bool deleteAllAccounts()
    {
        QNetworkAccessManager network;
        QNetworkRequest request(
            QUrl(url().toString() + QStringLiteral("/emulator/v1/projects/") + kProject + QStringLiteral("/accounts")));
        request.setRawHeader("Authorization", "Bearer owner");
        QNetworkReply *reply = network.deleteResource(request);
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
            return false;
        reply->deleteLater();
        return reply->error() == QNetworkReply::NoError;
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<DevstackPeer> m_peer;
    QString m_error;
};

// One run of the host program: its messenger with the two plug-ins, and the app's client.
struct Host {
    engine::Messenger messenger;
    engine::PluginRegistrar authRegistrar{QStringLiteral("firebase_auth"), &messenger, nullptr};
    engine::PluginRegistrar coreRegistrar{QStringLiteral("firebase_core"), &messenger, nullptr};
    std::unique_ptr<Identity> identity;

    Host()
    {
        registerFirebaseAuthPlugin(&authRegistrar);
        registerFirebaseCorePlugin(&coreRegistrar);
        identity = std::make_unique<Identity>(&messenger);
    }

    void initializeApp()
    {
        const QVariantMap options{{"apiKey", "fake-api-key"},
                                  {"appId", "1:1234:web:abcd"},
                                  {"messagingSenderId", "1234"},
                                  {"projectId", kProject},
                                  {"authDomain", "demo-vantorel.firebaseapp.com"},
                                  {"storageBucket", "demo-vantorel.appspot.com"}};
        awaitTask(identity->initializeDefaultApp(options));
    }
};

// A Google ID token as the emulator accepts it (it does not check signatures).
inline QString googleIdToken(const QString &subject, const QString &email, const QString &name)
{
    const auto part = [](const QJsonObject &json) {
        return QJsonDocument(json)
            .toJson(QJsonDocument::Compact)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    const QJsonObject header{{"alg", "none"}, {"typ", "JWT"}};
    const QJsonObject payload{{"iss", "https://accounts.google.com"},
                              {"aud", "test-client"},
                              {"sub", subject},
                              {"email", email},
                              {"email_verified", true},
                              {"name", name},
                              {"picture", "https://example.com/" + subject + ".png"}};
    return QString::fromLatin1(part(header) + '.' + part(payload) + '.');
}

// The claims of a JWT.
inline QJsonObject claims(const QString &jwt)
{
    const QByteArray payload = jwt.section(QLatin1Char('.'), 1, 1).toLatin1();
    return QJsonDocument::fromJson(QByteArray::fromBase64(payload, QByteArray::Base64UrlEncoding)).object();
}

}  // namespace auth_host

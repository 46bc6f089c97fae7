#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "firebase_core/firebase_core_export.h"

namespace engine {
class Messenger;
}

namespace firebase_core {

inline const QString kDefaultAppName = QStringLiteral("[DEFAULT]");

struct FIREBASE_CORE_PLUGIN_EXPORT FirebaseOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString authDomain;
    QString storageBucket;

    QVariantMap toMap() const;
};

struct FIREBASE_CORE_PLUGIN_EXPORT FirebaseApp {
    QString name;
    FirebaseOptions options;

    QVariantMap toMap() const;  // {name, options}
};

// The initialised apps of one engine, for the plug-ins in the host (the authentication plug-in
// reads the default app's options here).
class FIREBASE_CORE_PLUGIN_EXPORT FirebaseAppRegistry : public QObject {
    Q_OBJECT
public:
    // The registry of the engine that owns the messenger; made on first use, lives as long as the
    // messenger. nullptr for no messenger.
    static FirebaseAppRegistry *forMessenger(engine::Messenger *messenger);

    // In the order they were initialised.
    const QList<FirebaseApp> &apps() const { return m_apps; }
    std::optional<FirebaseApp> app(const QString &name = kDefaultAppName) const;

    // False, and nothing changes, when an app of that name exists.
    bool add(const FirebaseApp &app);

private:
    explicit FirebaseAppRegistry(QObject *parent);

    QList<FirebaseApp> m_apps;
};

}  // namespace firebase_core

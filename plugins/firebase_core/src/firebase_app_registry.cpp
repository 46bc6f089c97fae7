/*
 * Keeps the Firebase apps of one messenger. Each registry is a direct child QObject of its
 * messenger and is found again by lookup, so all plug-ins on that messenger share it. Apps are
 * held in the order they were added, and their names stay unique.
 */
#include "firebase_core/firebase_app_registry.h"

#include "engine/method_channel.h"

namespace firebase_core {

QVariantMap FirebaseOptions::toMap() const
{
    return {
        {QStringLiteral("apiKey"), apiKey},
        {QStringLiteral("appId"), appId},
        {QStringLiteral("messagingSenderId"), messagingSenderId},
        {QStringLiteral("projectId"), projectId},
        {QStringLiteral("authDomain"), authDomain},
        {QStringLiteral("storageBucket"), storageBucket},
    };
}

QVariantMap FirebaseApp::toMap() const
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("options"), options.toMap()}};
}

FirebaseAppRegistry::FirebaseAppRegistry(QObject *parent) : QObject(parent) {}

FirebaseAppRegistry *FirebaseAppRegistry::forMessenger(engine::Messenger *messenger)
{
    if (!messenger)
        return nullptr;
    // Only direct children are searched, so there is at most one registry per messenger, and a
    // second call returns the same object.
    if (auto *existing = messenger->findChild<FirebaseAppRegistry *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new FirebaseAppRegistry(messenger);
}

std::optional<FirebaseApp> FirebaseAppRegistry::app(const QString &name) const
{
    for (const FirebaseApp &app : m_apps) {
        if (app.name == name)
            return app;
    }
    return std::nullopt;
}

bool FirebaseAppRegistry::add(const FirebaseApp &app)
{
    // The lookup by name is linear, and a name already present leaves the list unchanged.
    if (this->app(app.name))
        return false;
    m_apps.append(app);
    return true;
}

}  // namespace firebase_core

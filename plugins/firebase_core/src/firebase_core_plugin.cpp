/*
 * Serves the firebase_core method channel through a plug-in object parented to the messenger. It
 * answers initializeCore and initializeApp and stores each new app in the messenger's shared
 * registry, where other plug-ins read it through FirebaseAppRegistry::forMessenger. initializeApp
 * checks the argument map first, then the name, then the options, then uniqueness, and reports the
 * first problem as bad-arguments, bad-options or duplicate-app.
 */
#include "firebase_core/firebase_core_plugin.h"

#include <QObject>
#include <QPointer>

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "firebase_core/firebase_app_registry.h"

namespace firebase_core {

namespace {

// Only a QString counts: numbers, lists and null variants are refused, not converted.
bool isText(const QVariant &value) { return value.metaType().id() == QMetaType::QString; }

// Reads the options map; returns the problem in words, or an empty text when they are usable.
QString readOptions(const QVariant &value, FirebaseOptions *options)
{
    if (value.metaType().id() != QMetaType::QVariantMap)
        return QStringLiteral("initializeApp needs \"options\": a map of the app's options.");
    const QVariantMap map = value.toMap();
    struct Field {
        const char *key;
        QString FirebaseOptions::*member;
        bool required;
    };
    // Fields are checked in this order, so with several problems the first listed is reported;
    // with both apiKey and appId missing, the message names apiKey.
    static const Field fields[] = {
        {"apiKey", &FirebaseOptions::apiKey, true},
        {"appId", &FirebaseOptions::appId, true},
        {"messagingSenderId", &FirebaseOptions::messagingSenderId, false},
        {"projectId", &FirebaseOptions::projectId, true},
        {"authDomain", &FirebaseOptions::authDomain, false},
        {"storageBucket", &FirebaseOptions::storageBucket, false},
    };
    for (const Field &field : fields) {
        const QString key = QLatin1String(field.key);
        const QVariant v = map.value(key);
        // A key that is present with a null value counts as missing, and an absent optional field
        // stays an empty string.
        if (!map.contains(key) || v.isNull()) {
            if (field.required)
                return QStringLiteral("The option \"%1\" is missing.").arg(key);
            continue;
        }
        if (!isText(v))
            return QStringLiteral("The option \"%1\" must be text.").arg(key);
        // Optional fields may be empty text; only the required ones are refused when empty.
        if (field.required && v.toString().isEmpty())
            return QStringLiteral("The option \"%1\" is empty.").arg(key);
        // Fields read so far are already written before a later field fails, so the caller must
        // drop the options on a non-empty result, as initializeApp does.
        options->*field.member = v.toString();
    }
    return {};
}

class FirebaseCorePlugin : public QObject {
public:
    // The plug-in is a child of the messenger and is destroyed with it; the registry is held
    // through a QPointer, which reads null if the registry goes first.
    explicit FirebaseCorePlugin(engine::PluginRegistrar *registrar)
        : QObject(registrar->messenger()), m_registry(FirebaseAppRegistry::forMessenger(registrar->messenger())),
          m_channel(registrar->messenger(), QStringLiteral("vantorel/firebase_core"), engine::ChannelSide::plugin)
    {
        m_channel.setMethodCallHandler(
            [this](const QString &method, const QVariant &arguments, engine::MethodResult result) {
                if (method == QLatin1String("initializeCore"))
                    initializeCore(result);
                else if (method == QLatin1String("initializeApp"))
                    initializeApp(arguments, result);
                else
                    result.notImplemented();
            });
    }

private:
    void initializeCore(const engine::MethodResult &result) const
    {
        QVariantList apps;
        // Without a registry the reply is an empty list.
        if (m_registry) {
            for (const FirebaseApp &app : m_registry->apps())
                apps.append(app.toMap());
        }
        result.success(apps);
    }

    void initializeApp(const QVariant &arguments, const engine::MethodResult &result) const
    {
        if (arguments.metaType().id() != QMetaType::QVariantMap) {
            result.error(QStringLiteral("bad-arguments"),
                         QStringLiteral("initializeApp takes a map with \"options\" and an optional \"name\"."));
            return;
        }
        const QVariantMap args = arguments.toMap();
        FirebaseApp app;
        app.name = kDefaultAppName;
        const QVariant name = args.value(QStringLiteral("name"));
        // An absent or null name keeps the default app name.
        if (!name.isNull()) {
            if (!isText(name) || name.toString().isEmpty()) {
                result.error(QStringLiteral("bad-arguments"),
                             QStringLiteral("The app's \"name\" must be non-empty text."));
                return;
            }
            app.name = name.toString();
        }
        const QString problem = readOptions(args.value(QStringLiteral("options")), &app.options);
        if (!problem.isEmpty()) {
            result.error(QStringLiteral("bad-options"), problem);
            return;
        }
        // A missing registry is reported as duplicate-app as well.
        if (!m_registry || !m_registry->add(app)) {
            result.error(QStringLiteral("duplicate-app"),
                         QStringLiteral("A Firebase app named \"%1\" already exists.").arg(app.name));
            return;
        }
        result.success(app.toMap());
    }

    QPointer<FirebaseAppRegistry> m_registry;
    engine::MethodChannel m_channel;
};

}  // namespace

}  // namespace firebase_core

void registerFirebaseCorePlugin(engine::PluginRegistrar *registrar)
{
    if (registrar && registrar->messenger())
        new firebase_core::FirebaseCorePlugin(registrar);
}

#include "firebase_firestore/firebase_firestore_plugin.h"

#include <QObject>

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"

namespace {

// Lives as long as the engine's messenger.
class FirebaseFirestorePlugin : public QObject {
public:
    explicit FirebaseFirestorePlugin(engine::PluginRegistrar *registrar)
        : QObject(registrar->messenger()),
          m_channel(registrar->messenger(), QStringLiteral("vantorel/firebase_firestore"), engine::ChannelSide::plugin)
    {
        // Registered for completeness; the application does not use it.
        m_channel.setMethodCallHandler([](const QString &method, const QVariant &, engine::MethodResult result) {
            result.error(QStringLiteral("not-implemented"),
                         QStringLiteral("Firestore is not available in this build (method \"%1\").").arg(method));
        });
    }

private:
    engine::MethodChannel m_channel;
};

}  // namespace

void registerFirebaseFirestorePlugin(engine::PluginRegistrar *registrar)
{
    if (registrar && registrar->messenger())
        new FirebaseFirestorePlugin(registrar);
}

#include "firebase_auth/firebase_auth_plugin.h"

#include <QObject>

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"

namespace {

// Lives as long as the engine's messenger.
class FirebaseAuthPlugin : public QObject {
public:
    explicit FirebaseAuthPlugin(engine::PluginRegistrar *registrar)
        : QObject(registrar->messenger()),
          m_channel(registrar->messenger(), QStringLiteral("vantorel/firebase_auth"), engine::ChannelSide::Plugin)
    {
        m_channel.setMethodCallHandler([](const QString &, const QVariant &, engine::MethodResult result) {
            result.notImplemented();
        });
    }

private:
    engine::MethodChannel m_channel;
};

} // namespace

void registerFirebaseAuthPlugin(engine::PluginRegistrar *registrar)
{
    if (registrar && registrar->messenger())
        new FirebaseAuthPlugin(registrar);
}

#pragma once

#include <QString>

#include "engine/engine_export.h"

class QQuickWindow;

namespace engine {

class Messenger;

// Handed out by name to each native plug-in at registration.
class ENGINE_EXPORT PluginRegistrar {
public:
    PluginRegistrar(QString pluginName, Messenger *messenger, QQuickWindow *view);

    const QString &pluginName() const { return m_name; }
    Messenger *messenger() const { return m_messenger; }
    // The top-level window that shows the engine's view.
    QQuickWindow *view() const { return m_view; }

private:
    QString m_name;
    Messenger *m_messenger;
    QQuickWindow *m_view;
};

// For a plug-in that this build registers but does not provide: every call on its channel is
// answered "not-implemented", "<feature> is not available in this build (method "<method>").".
// A null registrar, or one without a messenger, is ignored.
ENGINE_EXPORT void registerUnavailablePlugin(PluginRegistrar *registrar, const QString &channel,
                                             const QString &feature);

}  // namespace engine

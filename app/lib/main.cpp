// The application's entry point, run by the engine that loaded data/app.so.
#include "async/background.h"
#include "diagnostics/diagnostics.h"
#include "identity/identity.h"
#include "startup.h"

#include <engine/engine.h>

#include <QQuickView>

extern "C" Q_DECL_EXPORT void vantorel_app_main()
{
    engine::Engine *engine = engine::Engine::current();
    if (!engine || !engine->view()) {
        diagnostics::log(QStringLiteral("vantorel_app_main: no engine to bind to"));
        return;
    }
    runInBackground(startup::run(engine->view(), Identity::instance()), QStringLiteral("start-up failed: "));
}

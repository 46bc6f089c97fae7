// The application's entry point, run by the engine that loaded data/app.so.
#include "async/background.h"
#include "diagnostics/diagnostics.h"
#include "identity/identity.h"
#include "startup.h"

#include <engine/engine.h>

#include <QQuickStyle>
#include <QQuickView>

extern "C" Q_DECL_EXPORT void vantorel_app_main()
{
    engine::Engine *engine = engine::Engine::current();
    if (!engine || !engine->view()) {
        diagnostics::log(lcStartup(), QStringLiteral("vantorel_app_main: no engine to bind to"));
        return;
    }
    // The views are laid out for the Material style; without this the platform's default
    // style (Fusion here) would be loaded as well.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    runInBackground(startup::run(engine->view(), Identity::instance()), QStringLiteral("start-up failed: "),
                    lcStartup());
}

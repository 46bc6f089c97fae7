/*
 * Turns identity callbacks into two QML properties: the first callback of any kind marks the
 * sign-in state as known, and signedIn changes only when the presence of a user flips.
 */
#include "app_shell.h"

#include "identity/identity.h"

AppShell::AppShell(QObject *parent) : QObject(parent)
{
    Identity::instance().subscribe([this](const std::optional<IdentityUser> &user) {
        const bool signedIn = user.has_value();
        if (!m_known) {
            m_known = true;
            emit signInStateKnownChanged();
        }
        if (signedIn != m_signedIn) {
            m_signedIn = signedIn;
            emit signedInChanged();
        }
    });
}

AppShell *AppShell::create(QQmlEngine *engine, QJSEngine *)
{
    auto *shell = new AppShell(engine);
    return shell;
}

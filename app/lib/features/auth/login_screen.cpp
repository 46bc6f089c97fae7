/*
 * Backs the QML sign-in screen: it supplies the screen's fixed texts, the busy and error state,
 * and a message for the OS keyring's state. The button calls signInWithGoogle, which starts
 * runSignInWithGoogle detached. That attempt unlocks a locked keyring first, runs the Google
 * sign-in only if no kept session came back, then passes the Google tokens to the identity client.
 * Every busy or error change goes through set(), which emits changed. The keyring signal is
 * connected only in componentComplete, so keyringText tracks the identity client only after QML
 * completes the object.
 */
#include "features/auth/login_screen.h"

#include "async/background.h"
#include "build_settings/build_settings.h"
#include "core/app_dependencies.h"
#include "core/auth/google_auth.h"
#include "diagnostics/diagnostics.h"
#include "errors/exception.h"
#include "identity/identity.h"

#include <QPointer>

using namespace Qt::StringLiterals;

LoginScreenState::LoginScreenState(QObject *parent) : QObject(parent) {}

Identity &LoginScreenState::identity() const
{
    const AppDependencies *dependencies = AppDependencies::find(this);
    // The client is looked up again on each call, not stored. The AppDependencies one is used only
    // when it exists and holds an identity client.
    return dependencies && dependencies->identity() ? *dependencies->identity() : Identity::instance();
}

// The text depends on m_busy, so the changed signal that set() emits also covers this property.
QString LoginScreenState::buttonText() const { return m_busy ? u"Signing in\u2026"_s : u"Sign in with Google"_s; }

QString LoginScreenState::tagline() const
{
    return u"Reliable alerts the moment your favourite YouTubers go live \u2014 plus a heads-up for scheduled streams."_s;
}

QString LoginScreenState::supportEmail() const
{
    try {
        // A missing setting throws. The failure is logged and the CONSTANT property reads as empty
        // instead of failing.
        return BuildSettings::instance().string(u"supportEmail"_s);
    } catch (const Exception &e) {
        diagnostics::logError(lcAuth(), u"LoginScreen: no support address: "_s, e);
        return {};
    }
}

QString LoginScreenState::keyringLockedText()
{
    return u"Your keyring is locked, so your saved sign-in cannot be read. Unlock the keyring and you are "
           u"signed back in, or press Sign in with Google to be asked for its password."_s;
}

QString LoginScreenState::keyringWaitingText()
{
    return u"Waiting for the keyring… Answer your desktop's keyring dialog to go on."_s;
}

void LoginScreenState::componentComplete()
{
    // The signal fires once here, after the connection exists, so any binding that read
    // keyringText earlier reads it again.
    connect(&identity(), &Identity::keyringStateChanged, this, &LoginScreenState::keyringChanged);
    emit keyringChanged();
}

QString LoginScreenState::keyringText() const
{
    // The open state yields empty text, which makes hasKeyringText false and hides the keyring
    // message.
    switch (identity().keyringState()) {
    case Identity::KeyringState::locked:
        return keyringLockedText();
    case Identity::KeyringState::waiting:
        return keyringWaitingText();
    case Identity::KeyringState::open:
        break;
    }
    return {};
}

void LoginScreenState::set(bool busy, const QString &errorText)
{
    // Repeated identical updates are dropped. For example, set(false, "") called twice emits
    // changed only once.
    if (m_busy == busy && m_errorText == errorText)
        return;
    m_busy = busy;
    m_errorText = errorText;
    emit changed();
}

void LoginScreenState::signInWithGoogle()
{
    // Checking here avoids starting a detached task at all. The coroutine repeats the check
    // because it is public and can be awaited directly.
    if (m_busy)
        return;
    // The attempt reports its own failures on the screen; nothing is left to log.
    runDetached(runSignInWithGoogle());
}

QCoro::Task<> LoginScreenState::runSignInWithGoogle()
{
    if (m_busy)
        co_return;
    // The screen may be gone when an await returns; only a shown screen is updated.
    QPointer<LoginScreenState> self(this);
    set(true, QString());
    QString failure;
    try {
        // The kept session, once the keyring opens, needs no new sign-in.
        bool signedIn = false;
        // When unlocking restores the kept session, signedIn becomes true. The Google flow is then
        // skipped and result stays empty.
        if (identity().keyringState() == Identity::KeyringState::locked)
            signedIn = co_await identity().unlockKeyring();
        if (!self)
            co_return;
        std::optional<GoogleSignInResult> result;
        if (!signedIn)
            result = co_await GoogleAuth::instance().signIn();
        // An empty result, whether from a restored session or a Google sign-in that returned
        // nothing, skips the credential step and reports no error.
        if (result) {
            co_await identity().signInWithGoogleCredential(result->idToken.value_or(QString()),
                                                           result->accessToken.value_or(QString()));
        }
    } catch (...) {
        // Any exception from unlocking, Google or the identity client ends up here, prefixed for
        // display.
        failure = u"Sign-in failed: "_s + ::errorText(std::current_exception());
    }
    // A destroyed screen is left untouched. Otherwise busy clears, and errorText becomes the
    // failure, or on success keeps the empty text set at the start.
    if (!self)
        co_return;
    set(false, failure.isEmpty() ? m_errorText : failure);
}

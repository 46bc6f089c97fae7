#pragma once

#include <QtCore/qglobal.h>

#if defined(FIREBASE_AUTH_PLUGIN_BUILDING)
#define FIREBASE_AUTH_PLUGIN_EXPORT Q_DECL_EXPORT
#else
#define FIREBASE_AUTH_PLUGIN_EXPORT Q_DECL_IMPORT
#endif

namespace engine {
class PluginRegistrar;
}

// Registers the plug-in on its channel "vantorel/firebase_auth": Firebase Authentication over its
// REST API for the default app of the core plug-in (endpoint bases from the build settings
// "identityToolkitUrl" and "secureTokenUrl"). Methods, answered once the kept session is read:
// - "currentUser": {uid, displayName, email, photoUrl} or null;
// - "getIdToken" {forceRefresh}: the user's ID token (renewed when it expires within a minute,
//   or when asked), or null when signed out;
// - "signInWithCredential" {providerId: "google.com", idToken, accessToken}: the user;
// - "signOut": null;
// - "unlockKeyring": when the keyring was locked as the kept session was to be read, asks the
//   desktop to unlock it and then reads the session; the user, or null.
// Errors carry the REST API's code in lower case with dashes (e.g. "invalid-idp-response"), or
// "no-app", "configuration-error", "invalid-credential", "network-request-failed".
// State changes go to the app side as "authStateChanged" with the user or null. The session
// (refresh token, the ID token with its expiry, public profile) is kept in the OS secret store;
// without one it lasts for the run and one diagnostic line says so. A locked keyring is not read
// (that would bring up the desktop's unlock dialog unasked); the app side hears
// "keyringStateChanged" with "locked", the session is read as soon as the keyring is unlocked,
// and "waiting" is told while a write waits for the desktop's keyring dialog ("open" after).
FIREBASE_AUTH_PLUGIN_EXPORT void registerFirebaseAuthPlugin(engine::PluginRegistrar *registrar);

// Starts reading the kept session of the default app (of the build settings' project) from the
// secret store on the store's own thread, so that the plug-in's first read finds it under way or
// done. The host calls it once, as early as it can (after creating the application object).
FIREBASE_AUTH_PLUGIN_EXPORT void startFirebaseAuthSessionRead();

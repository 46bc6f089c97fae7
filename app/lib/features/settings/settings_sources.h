#pragma once

#include "identity/identity.h"

#include <QCoroTask>

#include <functional>
#include <optional>

// The settings screen's sign-out steps, in their order.
struct SettingsSignOutSteps {
    std::function<QCoro::Task<>()> stopAlertSync;    // AlertSyncService::stop
    std::function<void()> clearChannels;             // FollowController::clear
    std::function<QCoro::Task<>()> signOutGoogle;    // GoogleAuth::signOut
    std::function<QCoro::Task<>()> signOutIdentity;  // the identity provider's sign-out
    // After a failed sign-out: whether a user is still signed in, and what the signed-in
    // state does again then (FollowController::load, then AlertSyncService::start).
    std::function<bool()> stillSignedIn;
    std::function<QCoro::Task<>()> resumeSignedIn;
};

// Everything the settings screen reaches outside the settings objects. The application builds
// them from AppDependencies (SettingsScreenState::sourcesFrom); AppDependencies may carry others.
struct SettingsSources {
    std::function<std::optional<IdentityUser>()> currentUser;
    std::function<QCoro::Task<>(bool)> setMinimiseToTray;  // WindowsTray::setMinimiseToTray
    std::function<QCoro::Task<>(bool)> setStartOnBoot;     // WindowsTray::setStartOnBoot
    SettingsSignOutSteps signOut;
};

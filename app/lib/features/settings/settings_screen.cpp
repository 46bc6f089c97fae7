/*
 * Backs the settings screen. It reads and writes the theme, alert sound, history range and tray
 * preferences, shows the signed-in account and runs sign-out. Each preference listener added in
 * listen re-emits a property signal so QML bindings update, and the destructor removes those
 * listeners. The account and the tray and sign-out actions go through a Sources set of callbacks,
 * given to the constructor or built in componentComplete from AppDependencies. Sign-out runs its
 * steps in order, keeps the first failure, and if the user is still signed in afterwards, loads
 * the channel list and starts alert sync again.
 */
#include "features/settings/settings_screen.h"

#include "async/background.h"
#include "build_settings/build_settings.h"
#include "core/app_dependencies.h"
#include "core/auth/google_auth.h"
#include "core/notifications/notification_prefs.h"
#include "core/prefs/video_range_prefs.h"
#include "core/tray/windows_prefs.h"
#include "core/tray/windows_tray.h"
#include "diagnostics/diagnostics.h"
#include "errors/exception.h"
#include "models/keyed_list_model.h"
#include "features/follows/data/follow_controller.h"
#include "features/live/data/alert_sync_service.h"
#include "ui/snack_bar_queue.h"
#include "tarvik_theme_service.h"
#include "text/remote_text.h"
#include "text/secure_image_url.h"

#include <type_traits>

using namespace Qt::StringLiterals;

namespace {
// The words of the tray and log-in section. A Windows build names its platform; the Linux build
// says what happens on its desktop: an autostart entry at log-in, a tray only where the desktop
// has one.
struct DesktopTexts {
    QString section, startOnBoot, startOnBootOn, startOnBootOff, helpTitle, helpBody;
};

// Built once, on first use, with the words for the build's platform. Both variants take the
// start-on-boot label from WindowsTray.
const DesktopTexts &desktopTexts()
{
#ifdef Q_OS_WIN
    static const DesktopTexts texts{
        u"Windows"_s,
        WindowsTray::startOnBootLabel(),
        u"Launch Vantorel automatically at sign-in so it's always watching in the background."_s,
        u"Turn on \"Minimise to tray\" first \u2014 starting on boot only makes sense with the tray helper."_s,
        u"On Windows"_s,
        u"Keep Vantorel running in the system tray so alerts pop up while your PC is on. In Settings \u2192 "
        u"Windows you can turn \"Minimise to tray on close\" on or off, and \"Start with Windows\" so it's "
        u"always watching from login. Your phone gets alerts even when the app is closed."_s,
    };
#else
    static const DesktopTexts texts{
        u"Desktop"_s,
        WindowsTray::startOnBootLabel(),
        u"Launch Vantorel automatically at log-in so it's always watching in the background."_s,
        u"Turn on \"Minimise to tray\" first \u2014 starting at log-in only makes sense with the tray helper."_s,
        u"On Linux"_s,
        u"Keep Vantorel running in the system tray so alerts pop up while your PC is on; on a desktop without "
        u"a tray, closing the window quits the app. In Settings \u2192 Desktop you can turn \"Minimise to tray "
        u"on close\" on or off, and \"Start at log-in\" so it's always watching from login. Your phone gets "
        u"alerts even when the app is closed."_s,
    };
#endif
    return texts;
}

// The co_return makes this a coroutine, so the StateError is raised inside the task and reaches
// whoever awaits it, not the caller of failing.
QCoro::Task<> failing(QString message)
{
    throw StateError(message);
    co_return;
}

// A failed step's text without one leading "Exception: ".
QString messageOf(std::exception_ptr error)
{
    static const QString prefix = u"Exception: "_s;
    const QString text = errorText(error);
    // Strips only one prefix. For example, "Exception: no tray" becomes "no tray", and "Exception:
    // Exception: x" becomes "Exception: x".
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

// One sign-out step, `missing` the failure when there is none. A failure is logged; the first
// one's text is kept in `first`.
template <typename Step>
QCoro::Task<> signOutStep(const Step &step, QString name, const char *missing, std::optional<QString> &first)
{
    try {
        // An empty std::function counts as a failed step, with the `missing` text as its message.
        if (!step)
            throw StateError(QLatin1String(missing));
        // A step may return void, like clearChannels, or a task. A void step runs synchronously,
        // and its exception is caught the same way as an awaited one.
        if constexpr (std::is_void_v<decltype(step())>)
            step();
        else
            co_await step();
    } catch (...) {
        diagnostics::logError(lcSettings(), u"SettingsScreen: sign-out step "_s + name + u" failed: "_s,
                              std::current_exception());
        // Later failures are logged but never replace the first message.
        if (!first)
            first = messageOf(std::current_exception());
    }
    co_return;
}
// What the signed-in state does: the list loaded, then alert sync started.
QCoro::Task<> resumeSignedIn(FollowController &follows, AlertSyncService &alertSync)
{
    // The list loads before alert sync starts. If the load throws, alert sync is not started.
    co_await follows.load();
    co_await alertSync.start();
}
}  // namespace

// The QML path: m_sources stays empty until componentComplete fills it.
SettingsScreenState::SettingsScreenState(QObject *parent) : QObject(parent) { listen(); }

SettingsScreenState::SettingsScreenState(Sources sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources)), m_hasSources(true)
{
    listen();
    // Sources were given, so the account is read at once instead of waiting for componentComplete.
    readAccount();
}

SettingsScreenState::~SettingsScreenState()
{
    // Each listener id was set in listen, which both constructors call.
    TarvikThemeService::mode().removeListener(m_themeListener);
    m_soundPrefs->soundEnabled.removeListener(m_soundListener);
    m_rangePrefs->historyDays.removeListener(m_rangeListener);
    m_windowsPrefs->minimiseToTray.removeListener(m_trayListener);
    m_windowsPrefs->startOnBoot.removeListener(m_bootListener);
}

void SettingsScreenState::listen()
{
    connect(m_signingOut, &RunningTasks::runningChanged, this, &SettingsScreenState::signingOutChanged);
    m_soundPrefs = &NotificationPrefs::instance();
    m_rangePrefs = &VideoRangePrefs::instance();
    m_windowsPrefs = &WindowsPrefs::instance();
    m_themeListener =
        TarvikThemeService::mode().addListener([this](const TarvikThemeMode &) { emit themeModeChanged(); });
    m_soundListener = m_soundPrefs->soundEnabled.addListener([this](const bool &) { emit soundChanged(); });
    m_rangeListener = m_rangePrefs->historyDays.addListener([this](const int &) { emit historyDaysChanged(); });
    m_trayListener = m_windowsPrefs->minimiseToTray.addListener([this](const bool &) { emit windowsChanged(); });
    m_bootListener = m_windowsPrefs->startOnBoot.addListener([this](const bool &) { emit windowsChanged(); });
}

SettingsScreenState::Sources SettingsScreenState::sourcesFrom(const AppDependencies *deps)
{
    // Uses the Identity singleton when there are no dependencies or they carry no identity.
    Identity *identity = deps && deps->identity() ? deps->identity() : &Identity::instance();
    Sources sources;
    sources.currentUser = [identity] { return identity->currentUser(); };
    sources.signOut.signOutGoogle = [] { return GoogleAuth::instance().signOut(); };
    sources.signOut.signOutIdentity = [identity] { return identity->signOut(); };
    sources.signOut.stillSignedIn = [identity] { return identity->currentUser().has_value(); };

    AlertSyncService *alertSync = deps ? deps->alertSync() : nullptr;
    FollowController *follows = deps ? deps->followController() : nullptr;
    WindowsTray *tray = deps ? deps->tray() : nullptr;

    // Each missing service becomes a step that fails with a message, so sign-out reports the
    // absence instead of skipping it silently.
    if (alertSync)
        sources.signOut.stopAlertSync = [alertSync] { return alertSync->stop(); };
    else
        sources.signOut.stopAlertSync = [] { return failing(u"SettingsScreen: no alert sync"_s); };
    if (follows)
        sources.signOut.clearChannels = [follows] { follows->clear(); };
    else
        sources.signOut.clearChannels = [] { throw StateError(u"SettingsScreen: no follow controller"_s); };
    // resumeSignedIn stays empty unless both services exist, and signOutAndTell then skips the
    // resume.
    if (alertSync && follows)
        sources.signOut.resumeSignedIn = [alertSync, follows] { return resumeSignedIn(*follows, *alertSync); };
    if (tray) {
        sources.setMinimiseToTray = [tray](bool value) { return tray->setMinimiseToTray(value); };
        sources.setStartOnBoot = [tray](bool value) { return tray->setStartOnBoot(value); };
    } else {
        // Without a tray, both setters return a task that fails when run, and runInBackground logs
        // the failure.
        sources.setMinimiseToTray = [](bool) { return failing(u"SettingsScreen: no tray"_s); };
        sources.setStartOnBoot = [](bool) { return failing(u"SettingsScreen: no tray"_s); };
    }
    return sources;
}

void SettingsScreenState::componentComplete()
{
    // Only the QML-created object lacks sources; the other constructor already set m_hasSources.
    if (!m_hasSources) {
        const AppDependencies *deps = nullptr;
        try {
            // A missing AppDependencies is only logged. sourcesFrom(nullptr) then builds sources
            // over the singletons, with every service-backed step failing.
            deps = &AppDependencies::of(this);
        } catch (...) {
            diagnostics::log(lcSettings(), u"SettingsScreen: "_s + errorText(std::current_exception()));
        }
        const SettingsSources *given = deps ? deps->settingsSources() : nullptr;
        // Sources supplied by the dependencies win over those built from the individual services.
        m_sources = given ? *given : sourcesFrom(deps);
        m_hasSources = true;
    }
    readAccount();
}

void SettingsScreenState::readAccount()
{
    // With no currentUser callback, the screen shows no account.
    m_user = m_sources.currentUser ? m_sources.currentUser() : std::nullopt;
    emit accountChanged();
}

QString SettingsScreenState::accountName() const
{
    if (!m_user)
        return {};
    // A user with an empty display name shows the words "Signed in" instead of a blank name.
    return m_user->displayName.isEmpty() ? u"Signed in"_s : remoteText(m_user->displayName);
}

QString SettingsScreenState::accountEmail() const { return m_user ? remoteText(m_user->email) : QString(); }

QString SettingsScreenState::accountPhotoUrl() const { return m_user ? secureImageUrl(m_user->photoUrl) : QString(); }

QList<SettingsChoice> SettingsScreenState::themeModes()
{
    return {
        {int(TarvikThemeMode::light), u"Light"_s, u"Clean white background"_s},
        {int(TarvikThemeMode::dark), u"Dark"_s, u"Dark background, easy on the eyes"_s},
        {int(TarvikThemeMode::classic), u"Classic"_s, u"Traditional blue Material style"_s},
        {int(TarvikThemeMode::highContrast), u"High Contrast"_s, u"Maximum contrast for accessibility"_s},
    };
}

QVariantList SettingsScreenState::themeModeList() { return variantListOf(themeModes()); }

int SettingsScreenState::themeMode() const { return int(TarvikThemeService::mode().value()); }

bool SettingsScreenState::soundEnabled() const { return m_soundPrefs->soundEnabled.value(); }

QString SettingsScreenState::soundIcon() const { return soundEnabled() ? u"volume_up"_s : u"volume_off"_s; }

QString SettingsScreenState::soundSubtitle() const
{
    return soundEnabled() ? u"Alerts play a sound"_s : u"Alerts arrive silently"_s;
}

QList<SettingsChoice> SettingsScreenState::videoRanges()
{
    return {
        {1, u"Last 24 hours"_s, u"Show each channel's videos from today"_s},
        {3, u"Last 3 days"_s, u"Show the last three days of videos"_s},
        {7, u"Last week"_s, u"Show up to a week of videos per channel"_s},
    };
}

QVariantList SettingsScreenState::videoRangeList() { return variantListOf(videoRanges()); }

int SettingsScreenState::historyDays() const { return m_rangePrefs->historyDays.value(); }

bool SettingsScreenState::minimiseToTray() const { return m_windowsPrefs->minimiseToTray.value(); }

QString SettingsScreenState::minimiseSubtitle() const
{
    return minimiseToTray()
               ? u"Closing the window keeps Vantorel running in the system tray so alerts still reach you."_s
               : u"Closing the window quits the app \u2014 you'll only get alerts while it's open."_s;
}

bool SettingsScreenState::startOnBootChecked() const
{
    // Shown checked only while both preferences are on, so a stored start-on-boot shows off while
    // minimise-to-tray is off.
    return m_windowsPrefs->minimiseToTray.value() && m_windowsPrefs->startOnBoot.value();
}

bool SettingsScreenState::startOnBootEnabled() const { return minimiseToTray(); }

QString SettingsScreenState::startOnBootSubtitle() const
{
    return minimiseToTray() ? desktopTexts().startOnBootOn : desktopTexts().startOnBootOff;
}

QList<HelpTopic> SettingsScreenState::helpItems()
{
    return {
        {u"toggle_on"_s, u"Choose from the channel list"_s,
         u"On \"Channels\" you'll see the channels we've added. Turn on the ones you want to be alerted about "
         u"\u2014 they all start off. You can also switch on \"Also alert me for new videos\" per channel to "
         u"hear about uploads, not just lives."_s},
        {u"playlist_add"_s, u"Request a channel"_s,
         u"Missing a YouTuber? On \"Channels\" tap \"Request a channel\" and send us the @handle, URL or id. "
         u"We review each request and add approved channels to the list for everyone."_s},
        {u"bolt"_s, u"We watch on the server"_s,
         u"A shared server checks each channel \u2014 never your phone. It checks more often around a "
         u"channel's usual live times and scheduled streams, and eases off when they're rarely on. So battery "
         u"and data use stay tiny."_s},
        {u"notifications_active"_s, u"You get alerted"_s,
         u"The instant a channel you've turned on goes live (or schedules a stream) you get a push "
         u"notification \u2014 the reliable version of YouTube's own alerts. Live alerts show when the stream "
         u"started; scheduled ones show when it's due."_s},
        {u"desktop_windows"_s, desktopTexts().helpTitle, desktopTexts().helpBody},
    };
}

QVariantList SettingsScreenState::helpItemList() { return variantListOf(helpItems()); }

SettingsTexts SettingsScreenState::texts()
{
    SettingsTexts texts;
    texts.title = u"Settings"_s;
    texts.helpTip = u"Help"_s;
    texts.appearance = u"Appearance"_s;
    texts.notifications = u"Notifications"_s;
    texts.alertSound = u"Alert sound"_s;
    texts.videos = u"Videos"_s;
    texts.windows = desktopTexts().section;
    texts.minimiseToTray = u"Minimise to tray on close"_s;
    texts.startOnBoot = desktopTexts().startOnBoot;
    texts.howItWorks = u"How it works"_s;
    texts.signOut = u"Sign out"_s;
    texts.helpTitle = u"How Vantorel works"_s;
    texts.appName = u"Vantorel"_s;
    texts.companyName = u"Tarvik App Development"_s;
    return texts;
}

QString SettingsScreenState::supportEmail()
{
    try {
        // A missing or failing support-address setting is logged and gives an empty address
        // instead of throwing into QML.
        return BuildSettings::instance().string(u"supportEmail"_s);
    } catch (...) {
        diagnostics::logError(lcSettings(), u"SettingsScreen: no support address: "_s, std::current_exception());
        return {};
    }
}

void SettingsScreenState::setThemeMode(int mode)
{
    const QList<TarvikThemeMode> modes = TarvikThemeModeX::values();
    // mode is a position in the list of mode values; a negative or too-large value is ignored.
    if (mode < 0 || mode >= modes.size())
        return;
    runInBackground(TarvikThemeService::setMode(modes.at(mode)), u"TarvikThemeService.setMode failed: "_s,
                    lcSettings());
}

void SettingsScreenState::setSoundEnabled(bool enabled)
{
    runInBackground(m_soundPrefs->setSoundEnabled(enabled), u"NotificationPrefs.setSoundEnabled failed: "_s,
                    lcSettings());
}

void SettingsScreenState::setHistoryDays(int days)
{
    // The number of days is passed on as given; no range check is made here.
    runInBackground(m_rangePrefs->setHistoryDays(days), u"VideoRangePrefs.setHistoryDays failed: "_s, lcSettings());
}

void SettingsScreenState::setMinimiseToTray(bool value)
{
    // With no callback set, the switch does nothing.
    if (m_sources.setMinimiseToTray)
        runInBackground(m_sources.setMinimiseToTray(value), u"WindowsTray.setMinimiseToTray failed: "_s, lcSettings());
}

void SettingsScreenState::setStartOnBoot(bool value)
{
    // The switch is offered only while minimise-to-tray is on.
    if (!startOnBootEnabled())
        return;
    // Runs in the background; a failure is logged under the tray setter's name.
    if (m_sources.setStartOnBoot)
        runInBackground(m_sources.setStartOnBoot(value), u"WindowsTray.setStartOnBoot failed: "_s, lcSettings());
}

QString SettingsScreenState::signOutFailedText(const QString &failure) { return u"Couldn't sign out: "_s + failure; }

QCoro::Task<std::optional<QString>> SettingsScreenState::signOutWith(SignOutSteps steps)
{
    // Stays empty when every step succeeds, which signOutAndTell reads as a full sign-out.
    std::optional<QString> first;
    // Alert sync stops before the channels are cleared and before both sign-outs. Every step runs
    // even after an earlier one fails.
    co_await signOutStep(steps.stopAlertSync, u"stop alert sync"_s, "no alert sync", first);
    co_await signOutStep(steps.clearChannels, u"clear channels"_s, "no follow controller", first);
    co_await signOutStep(steps.signOutGoogle, u"Google sign-out"_s, "no Google sign-in", first);
    co_await signOutStep(steps.signOutIdentity, u"identity provider sign-out"_s, "no identity provider", first);
    co_return first;
}

QCoro::Task<> SettingsScreenState::signOutAndTell(SignOutSteps steps)
{
    const std::optional<QString> failure = co_await signOutWith(steps);
    if (!failure)
        co_return;
    SnackBarQueue::instance().show(signOutFailedText(*failure));
    // Nothing stays half signed out: a user still signed in gets the list and alerts back.
    if (!steps.stillSignedIn || !steps.stillSignedIn() || !steps.resumeSignedIn)
        co_return;
    try {
        co_await steps.resumeSignedIn();
    } catch (...) {
        diagnostics::logError(lcSettings(), u"SettingsScreen: resuming after a failed sign-out failed: "_s,
                              std::current_exception());
    }
}

void SettingsScreenState::signOut()
{
    // Ignores repeated taps while a sign-out is still running.
    if (m_signingOut->running())
        return;
    // The steps are copied into the lambda, so a later change to m_sources does not alter a
    // sign-out that is already under way.
    runDetached(m_signingOut->run([steps = m_sources.signOut] { return signOutAndTell(steps); }));
}

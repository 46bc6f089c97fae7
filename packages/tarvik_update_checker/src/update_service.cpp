/*
 * Runs the update checker as a single process-wide object. init stores the configuration, loads
 * the test-builds preference, checks once and then starts a timer that repeats the check. Each
 * check fetches the stable manifest and, when the user opted in, the test manifest. It picks the
 * newer release, compares it with the running version and publishes the result through observable
 * values whose listeners emit the matching Qt signals. Generation counters drop a check whose
 * result is older than one already applied. performUpdate acts on the published status: it
 * downloads and opens a signed installer or a package, or opens a store page.
 */
#include "update_service.h"

#include "async/background.h"
#include "build_settings/build_settings.h"
#include "diagnostics/diagnostics.h"
#include "errors/exception.h"
#include "secure_fetch.h"
#include "settings/settings_store.h"
#include "url_launcher/url_launcher.h"

#include <QJsonDocument>
#include <QJsonParseError>

using namespace Qt::StringLiterals;

UpdateService &UpdateService::instance()
{
    // Allocated and never deleted, so the object and its timer are not destroyed during static
    // teardown at exit.
    static UpdateService *service = new UpdateService;  // lives until the process ends
    return *service;
}

UpdateService::UpdateService()
{
    m_timer.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(kCheckInterval));
    // Each tick starts a check and returns at once, so a tick can begin while an earlier check is
    // still waiting on the network; the generation counters in check sort that out.
    connect(&m_timer, &QTimer::timeout, this, [this] { runDetached(check()); });

    // Each observable forwards its changes as the matching notify signal.
    status.addListener([this](const UpdateStatus &) { emit statusChanged(); });
    forceUpdate.addListener([this](const bool &) { emit forceUpdateChanged(); });
    downloadProgress.addListener([this](const std::optional<double> &) { emit downloadProgressChanged(); });
    errorMessage.addListener([this](const std::optional<QString> &) { emit errorMessageChanged(); });
    testBuildsEnabled.addListener([this](const bool &) { emit testBuildsEnabledChanged(); });
    isTestBuild.addListener([this](const bool &) { emit isTestBuildChanged(); });
}

QVariant UpdateService::downloadProgressValue() const
{
    // An empty optional becomes an invalid QVariant rather than a number.
    return downloadProgress.value() ? QVariant(*downloadProgress.value()) : QVariant();
}

QVariant UpdateService::errorMessageValue() const
{
    return errorMessage.value() ? QVariant(*errorMessage.value()) : QVariant();
}

void UpdateService::setCheckInterval(std::chrono::milliseconds interval) { m_timer.setInterval(interval); }

void UpdateService::resetForTesting()
{
    // Checks begun before count as older than one already applied: none of them applies.
    m_appliedGeneration = ++m_checkGeneration;
    m_timer.stop();
    m_timer.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(kCheckInterval));
    m_config.reset();
    m_latest.reset();
    m_downloading = false;
    m_versionSource = nullptr;
    m_manifestTimeout = kManifestTimeout;
    m_updaterOptions = {};
    status.set(UpdateStatus::upToDate);
    forceUpdate.set(false);
    downloadProgress.set(std::nullopt);
    errorMessage.set(std::nullopt);
    testBuildsEnabled.set(false);
    isTestBuild.set(false);
}

// ---- start and schedule ----

QCoro::Task<> UpdateService::init(UpdateConfig config)
{
    // A second init is ignored, even with a different configuration.
    if (m_config)
        co_return;
    m_config = config;
    co_await loadTestBuildsPref();
    // The first check completes before the timer starts, so the next scheduled check comes one
    // full interval later.
    co_await check();
    m_timer.start();
}

QCoro::Task<> UpdateService::loadTestBuildsPref()
{
    bool enabled = false;
    try {
        // A missing value and a failed read both count as off.
        enabled = SettingsStore::instance().getBool(kTestBuildsKey).value_or(false);
    } catch (...) {
        enabled = false;
    }
    testBuildsEnabled.set(enabled);
    co_return;
}

QCoro::Task<> UpdateService::setTestBuildsEnabled(bool enabled)
{
    // The flag is set before storing and before the check, so the check below uses it even when
    // storing fails.
    testBuildsEnabled.set(enabled);
    try {
        SettingsStore::instance().setBool(kTestBuildsKey, enabled);
    } catch (...) {
        // Not stored: the value holds for this run only.
    }
    co_await check();
}

// ---- the check ----

QCoro::Task<> UpdateService::check()
{
    if (!m_config)
        co_return;
    // Generations are handed out when a check starts; m_appliedGeneration holds the generation of
    // the last check that published a result.
    const quint64 generation = ++m_checkGeneration;
    // A copy, so resetting m_config during the awaits below leaves this check's addresses
    // unchanged.
    const UpdateConfig config = *m_config;

    // The address getters throw when the storage setting is not allowed. The empty QUrl returned
    // then is refused by sendFollowingSecureRedirects, and fetchRemoteOrNull turns that into no
    // manifest.
    auto address = [](auto getter) {
        try {
            return getter();
        } catch (...) {
            return QUrl();  // fetching it fails, so the manifest counts as missing
        }
    };
    const QUrl stableUrl = address([&] { return config.versionJsonUrl(); });
    const std::optional<RemoteVersionInfo> stable = co_await fetchRemoteOrNull(stableUrl);

    std::optional<RemoteVersionInfo> test;
    if (testBuildsEnabled.value()) {
        const QUrl testUrl = address([&] { return config.testVersionJsonUrl(); });
        test = co_await fetchRemoteOrNull(testUrl);
    }
    // The user opted out while the test manifest was being read: it is not offered.
    if (!testBuildsEnabled.value())
        test.reset();
    // A check that read no manifest changes nothing and stands in no other check's way.
    if (!stable && !test)
        co_return;
    // Among checks that read one, a check started after this one that has already applied its
    // result has the newer view (of the flag and the manifests): this one is dropped.
    if (generation <= m_appliedGeneration)
        co_return;

    LocalIdentity local;
    try {
        // When the running version cannot be read, nothing is published and m_appliedGeneration
        // keeps its value.
        local = localIdentity();
    } catch (...) {
        co_return;
    }
    // Set before publishing; the rest of the method has no await, so no other check can interleave
    // with it.
    m_appliedGeneration = generation;

    // With a stable manifest, the program counts as a test build when it runs the stable version
    // with a higher build, e.g. local 1.4.0+120 against stable 1.4.0 build 118. Without one, it
    // counts as a test build when the user opted in and a test manifest was read.
    if (stable)
        isTestBuild.set(cmpSemver(local.version, stable->version) == 0
                        && local.buildNumber > stable->windowsBuildNumber);
    else
        isTestBuild.set(testBuildsEnabled.value() && test.has_value());

    // pickNewest returns a value here, because at least one manifest was read.
    m_latest = pickNewest(stable, test);
    const auto [newStatus, forced] = compare(*m_latest, local);
    diagnostics::debug(lcUpdate(), u"UpdateService: newest "_s + m_latest->version + u", running "_s + local.version);
    status.set(newStatus);
    forceUpdate.set(forced);
}

QCoro::Task<RemoteVersionInfo> UpdateService::fetchRemote(QUrl address)
{
    HttpRequest request;
    request.url = address;
    request.totalTimeout = m_manifestTimeout;
    // The address is checked first, so an empty address from a failed getter throws here.
    const HttpResponse response = co_await sendFollowingSecureRedirects(&m_http, request);
    // Only 200 is accepted; other 2xx codes also throw.
    if (response.statusCode != 200)
        throw Exception(u"version.json returned "_s + QString::number(response.statusCode));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(response.body, &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatException(u"version.json: "_s + error.errorString());
    if (!doc.isObject())
        throw FormatException(u"version.json is not a JSON object"_s);
    co_return RemoteVersionInfo::fromJson(doc.object());
}

QCoro::Task<std::optional<RemoteVersionInfo>> UpdateService::fetchRemoteOrNull(QUrl address)
{
    // Any failure, whether network, status, parse or type, is logged at debug level and becomes
    // nullopt.
    try {
        co_return co_await fetchRemote(address);
    } catch (...) {
        diagnostics::debug(lcUpdate(), u"UpdateService: no manifest: "_s + errorText(std::current_exception()));
        co_return std::nullopt;
    }
}

UpdateService::LocalIdentity UpdateService::localIdentity() const
{
    const VersionInfo info = m_versionSource ? m_versionSource() : VersionInfo::current();
    // productVersion is split at the first '+': "1.4.0+120" gives version "1.4.0" and build 120,
    // and with no '+' the build is 0.
    const qsizetype plus = info.productVersion.indexOf(QLatin1Char('+'));
    LocalIdentity local;
    local.version = plus < 0 ? info.productVersion : info.productVersion.left(plus);
    local.buildNumber = parseInt(plus < 0 ? QString() : info.productVersion.mid(plus + 1));
    return local;
}

// ---- comparison ----

qint64 UpdateService::parseInt(const QString &text)
{
    // Optional sign and decimal digits only; no white space, nothing else.
    qsizetype i = 0;
    // A lone sign, an empty string, any other character, or a value beyond qint64 that toLongLong
    // refuses all give 0.
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    if (i == text.size())
        return 0;
    for (qsizetype j = i; j < text.size(); ++j)
        if (text[j] < QLatin1Char('0') || text[j] > QLatin1Char('9'))
            return 0;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : 0;
}

int UpdateService::cmpSemver(const QString &a, const QString &b)
{
    // Parts are compared numerically and missing parts count as 0. So "1.2" equals "1.2.0", "1.10"
    // is above "1.9", and a part such as "0-beta" counts as 0.
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    const qsizetype steps = std::max(pa.size(), pb.size());
    for (qsizetype i = 0; i < steps; ++i) {
        const qint64 x = i < pa.size() ? parseInt(pa[i].trimmed()) : 0;
        const qint64 y = i < pb.size() ? parseInt(pb[i].trimmed()) : 0;
        if (x != y)
            return x > y ? 1 : -1;
    }
    return 0;
}

bool UpdateService::isOutdated(const QString &remoteVersion, qint64 remoteBuild, const QString &localVersion,
                               qint64 localBuild)
{
    const int cmp = cmpSemver(remoteVersion, localVersion);
    // Build numbers decide only between equal versions.
    return cmp > 0 || (cmp == 0 && remoteBuild > localBuild);
}

std::optional<RemoteVersionInfo> UpdateService::pickNewest(const std::optional<RemoteVersionInfo> &stable,
                                                           const std::optional<RemoteVersionInfo> &test)
{
    if (!stable || !test)
        return stable ? stable : test;
    const int cmp = cmpSemver(test->version, stable->version);
    // When both version and build are equal, the stable manifest wins.
    if (cmp > 0 || (cmp == 0 && test->windowsBuildNumber > stable->windowsBuildNumber))
        return test;
    return stable;
}

std::pair<UpdateStatus, bool> UpdateService::compare(const RemoteVersionInfo &remote, const LocalIdentity &local)
{
    const bool outdated = isOutdated(remote.version, remote.windowsBuildNumber, local.version, local.buildNumber);
    // Forced only when an update exists and the running build is below minWindowsBuild; a manifest
    // without a minimum gives 0, which forces nothing for non-negative builds.
    const bool forced = outdated && local.buildNumber < remote.minWindowsBuild;
    return {outdated ? UpdateStatus::windowsUpdate : UpdateStatus::upToDate, forced};
}

// ---- the update itself ----

namespace {

// What a download of this release must prove before it is opened. Built as a named value: g++ 12
// can destroy a temporary inside a co_await expression twice.
InstallerTrust trustFor(const UpdateConfig &config, const RemoteVersionInfo &release, qint64 buildNumber,
                        const QString &signature)
{
    InstallerTrust trust;
    trust.appId = config.appId;
    trust.version = release.version;
    trust.buildNumber = buildNumber;
    trust.signature = signature;
    trust.publicKeys = installer_signature::configuredPublicKeys();
    return trust;
}

}  // namespace

QString UpdateService::installerFileName(const UpdateConfig &config)
{
    // A slash of either kind would put the file outside the download folder, so such a suffix is
    // replaced by the default.
    QString suffix = BuildSettings::instance().string(u"updateInstallerSuffix"_s);
    if (suffix.isEmpty() || suffix.contains(QLatin1Char('/')) || suffix.contains(QLatin1Char('\\')))
        suffix = kDefaultInstallerSuffix;
    return config.appId + suffix;
}

QCoro::Task<> UpdateService::performUpdate()
{
    // m_downloading is set by download and cleared there on every outcome.
    if (m_downloading)
        co_return;  // the running download goes on; no second one
    // Status, configuration and release are copied up front, so a check that lands during the
    // awaits does not change what this update acts on.
    const UpdateStatus current = status.value();
    const std::optional<UpdateConfig> config = m_config;
    const std::optional<RemoteVersionInfo> latest = m_latest;
    // Each attempt starts by clearing the previous error.
    errorMessage.set(std::nullopt);

    if (current == UpdateStatus::webRefresh)
        co_return;
    if (!config || !latest) {
        errorMessage.set(u"No release information is loaded yet — please try again in a moment."_s);
        co_return;
    }

    std::exception_ptr failure;
    try {
        switch (current) {
        case UpdateStatus::windowsUpdate: {
            if (latest->windowsInstallerUrl.isEmpty()) {
                errorMessage.set(u"This release has no Windows installer URL set."_s);
                co_return;
            }
            const InstallerTrust trust =
                trustFor(*config, *latest, latest->windowsBuildNumber, latest->windowsInstallerSignature);
            // true: the program exits after the installer has been opened.
            co_await download(latest->windowsInstallerUrl, installerFileName(*config), true, trust);
            break;
        }
        case UpdateStatus::appStoreUpdate:
            co_await launch(kAppStoreUrl + u"/app/id"_s + config->appStoreId);
            break;
        case UpdateStatus::androidUpdate: {
            if (latest->apkUrl.isEmpty()) {
                errorMessage.set(u"This release has no APK download URL set."_s);
                co_return;
            }
            // A package is checked like an installer: the manifest carries no signature for it,
            // so it is refused and never opened.
            const InstallerTrust trust = trustFor(*config, *latest, 0, QString());
            co_await download(latest->apkUrl, config->appId + u".apk"_s, false, trust);
            break;
        }
        case UpdateStatus::upToDate:
        case UpdateStatus::webRefresh:
            break;
        }
    } catch (...) {
        // Any failure from a download or launch ends here and is reported through errorMessage
        // instead of propagating to the caller.
        failure = std::current_exception();
    }
    if (failure)
        errorMessage.set(u"Update failed: "_s + errorText(failure));
}

QCoro::Task<> UpdateService::download(QString url, QString fileName, bool startAndExit, InstallerTrust trust)
{
    m_downloading = true;
    // 0.0 marks a download in progress before any fraction arrives; the value moves only when the
    // server announces a size.
    downloadProgress.set(0.0);
    auto onProgress = [this](double fraction) { downloadProgress.set(fraction); };
    std::exception_ptr failure;
    try {
        if (startAndExit)
            co_await nativeLaunchInstallerAndExit(url, fileName, onProgress, trust, m_updaterOptions);
        else
            co_await nativeDownloadAndOpen(url, fileName, onProgress, trust, m_updaterOptions);
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared whether or not the download failed, so a later attempt is not blocked.
    m_downloading = false;
    downloadProgress.set(std::nullopt);
    // Rethrown after the flag and progress are reset, so performUpdate can report it.
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> UpdateService::launch(QString address)
{
    const QUrl url(address);
    // Anything but a valid https address with a host is ignored without setting an error.
    if (!url.isValid() || url.scheme() != "https"_L1 || url.host().isEmpty())
        co_return;
    // Opens only when a handler reports it can; otherwise nothing happens and no error is set.
    const bool canOpen = co_await UrlLauncher::canOpen(url);
    if (canOpen)
        co_await UrlLauncher::open(url);
}

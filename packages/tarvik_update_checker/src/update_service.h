#pragma once

#include "native_updater.h"
#include "observable/observable.h"
#include "remote_version_info.h"
#include "update_config.h"
#include "update_status.h"

#include "http/http_client.h"
#include "version_info/version_info.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <QVariant>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

// The update checker: compares the running build with the release manifests, publishes what it
// found, and downloads and hands over the installer when asked.
class UpdateService : public QObject {
    Q_OBJECT
    Q_PROPERTY(int status READ statusValue NOTIFY statusChanged)
    Q_PROPERTY(bool forceUpdate READ forceUpdateValue NOTIFY forceUpdateChanged)
    Q_PROPERTY(QVariant downloadProgress READ downloadProgressValue NOTIFY downloadProgressChanged)
    Q_PROPERTY(QVariant errorMessage READ errorMessageValue NOTIFY errorMessageChanged)
    Q_PROPERTY(bool testBuildsEnabled READ testBuildsEnabledValue NOTIFY testBuildsEnabledChanged)
    Q_PROPERTY(bool isTestBuild READ isTestBuildValue NOTIFY isTestBuildChanged)

public:
    static UpdateService &instance();

    Observable<UpdateStatus> status{UpdateStatus::upToDate};
    Observable<bool> forceUpdate{false};
    Observable<std::optional<double>> downloadProgress;
    Observable<std::optional<QString>> errorMessage;
    Observable<bool> testBuildsEnabled{false};  // "Receive test builds"
    Observable<bool> isTestBuild{false};

    // Only the first call does anything: stores the configuration, loads the flag, runs the first
    // check and then checks every 4 hours counted from the end of that check. Never fails.
    QCoro::Task<> init(UpdateConfig config);
    // Sets the flag at once, stores it (failures swallowed) and runs a check.
    QCoro::Task<> setTestBuildsEnabled(bool enabled);
    // Acts on the current status; every failure ends up in errorMessage.
    QCoro::Task<> performUpdate();

    static constexpr auto kCheckInterval = std::chrono::hours(4);
    static constexpr auto kManifestTimeout = std::chrono::seconds(10);
    static inline const QString kTestBuildsKey = QStringLiteral("tarvik_receive_test_builds");
    static inline const QString kAppStoreUrl = QStringLiteral("https://apps.apple.com");
    // After the app id in the installer's file name when the build setting gives none: the
    // platform's own kind of installer.
#ifdef Q_OS_WIN
    static inline const QString kDefaultInstallerSuffix = QStringLiteral("-setup.exe");
#else
    static inline const QString kDefaultInstallerSuffix = QStringLiteral(".deb");
#endif

    // Seams for tests.
    void setVersionSource(std::function<VersionInfo()> source) { m_versionSource = std::move(source); }
    void setManifestTimeout(std::chrono::milliseconds timeout) { m_manifestTimeout = timeout; }
    void setCheckInterval(std::chrono::milliseconds interval);
    NativeUpdaterOptions &updaterOptions() { return m_updaterOptions; }
    bool isScheduled() const { return m_timer.isActive(); }
    // Back to the state of a new service; results of checks still running are dropped.
    void resetForTesting();

    int statusValue() const { return int(status.value()); }
    bool forceUpdateValue() const { return forceUpdate.value(); }
    QVariant downloadProgressValue() const;
    QVariant errorMessageValue() const;
    bool testBuildsEnabledValue() const { return testBuildsEnabled.value(); }
    bool isTestBuildValue() const { return isTestBuild.value(); }

signals:
    void statusChanged();
    void forceUpdateChanged();
    void downloadProgressChanged();
    void errorMessageChanged();
    void testBuildsEnabledChanged();
    void isTestBuildChanged();

private:
    friend struct UpdateServiceTestAccess;

    struct LocalIdentity {
        QString version;
        qint64 buildNumber = 0;
    };

    UpdateService();

    QCoro::Task<> loadTestBuildsPref();
    QCoro::Task<> check();
    QCoro::Task<RemoteVersionInfo> fetchRemote(QUrl address);
    QCoro::Task<std::optional<RemoteVersionInfo>> fetchRemoteOrNull(QUrl address);
    LocalIdentity localIdentity() const;
    QCoro::Task<> download(QString url, QString fileName, bool startAndExit, InstallerTrust trust);
    QCoro::Task<> launch(QString address);

    static std::pair<UpdateStatus, bool> compare(const RemoteVersionInfo &remote, const LocalIdentity &local);
    static bool isOutdated(const QString &remoteVersion, qint64 remoteBuild, const QString &localVersion,
                           qint64 localBuild);
    static std::optional<RemoteVersionInfo> pickNewest(const std::optional<RemoteVersionInfo> &stable,
                                                       const std::optional<RemoteVersionInfo> &test);
    static int cmpSemver(const QString &a, const QString &b);
    static qint64 parseInt(const QString &text);
    static QString installerFileName(const UpdateConfig &config);

    std::optional<UpdateConfig> m_config;
    std::optional<RemoteVersionInfo> m_latest;

    HttpClient m_http;
    QTimer m_timer;
    quint64 m_checkGeneration = 0;    // the start order of the checks
    quint64 m_appliedGeneration = 0;  // of the latest-started check whose result was applied
    bool m_downloading = false;
    std::function<VersionInfo()> m_versionSource;
    std::chrono::milliseconds m_manifestTimeout = kManifestTimeout;
    NativeUpdaterOptions m_updaterOptions;
};

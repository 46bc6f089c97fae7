/*
 * Shared test set-up for the update service. UpdateServiceTestAccess forwards to private members
 * of UpdateService, the free helpers build running-version records and manifest JSON, and
 * UpdateFixture ties them together. Constructing UpdateFixture starts a StorageServer on loopback
 * and generates an Ed25519 key pair. It then installs build settings that point at that server
 * with the new public key as the signing key, moves the settings file into a temporary directory
 * and resets the singleton UpdateService. Tests publish manifests with putStable, putTest or
 * release and then call initAndWait; the destructor resets the singleton again so no state carries
 * into the next test.
 */
#pragma once

// Shared test set-up: a stand-in storage on loopback, settings of the build pointing at it,
// a private settings file and a fresh update service.

#include "installer_signature.h"
#include "storage_server.h"
#include "dependencies/engine_dependencies.h"
#include "update_service.h"

#include "build_settings/build_settings.h"
#include "errors/exception.h"
#include "settings/settings_store.h"
#include "temp_dir/private_temp_dir.h"
#include "support/await.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

// Each member only forwards to UpdateService, so tests see exactly what the service computes,
// including its private state.
struct UpdateServiceTestAccess {
    using Local = UpdateService::LocalIdentity;
    static QCoro::Task<> check(UpdateService &s) { return s.check(); }
    static int cmpSemver(const QString &a, const QString &b) { return UpdateService::cmpSemver(a, b); }
    static bool isOutdated(const QString &rv, qint64 rb, const QString &lv, qint64 lb)
    {
        return UpdateService::isOutdated(rv, rb, lv, lb);
    }
    static std::pair<UpdateStatus, bool> compare(const RemoteVersionInfo &r, const QString &version, qint64 build)
    {
        // Wraps the plain version and build into a LocalIdentity so tests need not build one.
        return UpdateService::compare(r, Local{version, build});
    }
    static std::optional<RemoteVersionInfo> pickNewest(const std::optional<RemoteVersionInfo> &s,
                                                       const std::optional<RemoteVersionInfo> &t)
    {
        return UpdateService::pickNewest(s, t);
    }
    static qint64 parseInt(const QString &t) { return UpdateService::parseInt(t); }
    static Local localIdentity(const UpdateService &s) { return s.localIdentity(); }
    // Returns a reference into the singleton, so it reflects any later change to m_latest while
    // the reference is held.
    static const std::optional<RemoteVersionInfo> &latest(const UpdateService &s) { return s.m_latest; }
    static const std::optional<UpdateConfig> &config(const UpdateService &s) { return s.m_config; }
    static QString installerFileName(const UpdateConfig &c) { return UpdateService::installerFileName(c); }
};

// Splits the product version at the first '+': "1.0.5+13" gives version "1.0.5" and buildNumber
// "13", while text without '+' becomes the whole version with an empty build number.
inline VersionInfo runningVersion(const QString &productVersion)
{
    VersionInfo v;
    v.companyName = QStringLiteral("Test Co");
    v.productName = QStringLiteral("Vantorel");
    v.productVersion = productVersion;
    const qsizetype plus = productVersion.indexOf(QLatin1Char('+'));
    v.version = plus < 0 ? productVersion : productVersion.left(plus);
    v.buildNumber = plus < 0 ? QString() : productVersion.mid(plus + 1);
    return v;
}

// A reader of the running version for EngineDependencies that answers `productVersion`.
inline EngineDependencies::VersionReader runningVersionReader(const QString &productVersion)
{
    return [productVersion]() -> QCoro::Task<VersionInfo> { co_return runningVersion(productVersion); };
}

// Builds a minimal manifest. A negative minBuild or an empty installerUrl leaves that key out, so
// manifest("1.0.6", 14) holds only version and windowsBuildNumber. Numbers are stored as double
// because JSON numbers are doubles.
inline QJsonObject manifest(const QString &version, qint64 build, qint64 minBuild = -1,
                            const QString &installerUrl = {})
{
    QJsonObject o{{QStringLiteral("version"), version}, {QStringLiteral("windowsBuildNumber"), double(build)}};
    if (minBuild >= 0)
        o.insert(QStringLiteral("minWindowsBuild"), double(minBuild));
    if (!installerUrl.isEmpty())
        o.insert(QStringLiteral("windowsInstallerUrl"), installerUrl);
    return o;
}

class UpdateFixture {
public:
    // Object paths of the stable and test manifests inside kBucket; putStable and putTest write to
    // them.
    static inline const QString kBucket = QStringLiteral("test-bucket");
    static inline const QString kStable = QStringLiteral("releases/vantorel/version.json");
    static inline const QString kTest = QStringLiteral("releases/vantorel/test/version.json");

    QTemporaryDir dir;
    StorageServer storage{kBucket};
    // Key pair made anew for each fixture; the private half signs in sign() and the public half
    // goes into the build settings.
    QByteArray privateKey, publicKey;

    UpdateFixture()
    {
        // Aborts the whole run if the server cannot bind, since every later step depends on its
        // URL.
        if (!storage.listen())
            qFatal("stand-in storage cannot listen on loopback");
        installer_signature::generateEd25519(&privateKey, &publicKey);
        // Makes the fixture's public key the only listed signing key, so signatures made by sign()
        // match it.
        setBuildSettings({QString::fromLatin1(publicKey.toBase64())});
        // Points the settings store at a file inside dir, so each fixture starts with no saved
        // settings and the file goes away with the QTemporaryDir.
        SettingsStore::setInstancePath(dir.filePath(QStringLiteral("settings.json")));
        UpdateService &s = UpdateService::instance();
        // Clears whatever a previous test left in the singleton before it is configured again.
        s.resetForTesting();
        // The running program reports version 1.0.5 build 13 unless a test sets another source.
        s.setVersionSource([] { return runningVersion(QStringLiteral("1.0.5+13")); });
        // The private temporary folder under a cache folder of the fixture's own.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
        s.updaterOptions().tempDir = privateTempDir();
    }
    ~UpdateFixture() { UpdateService::instance().resetForTesting(); }

    // Replaces the whole build settings object, so a test can call it again with other keys, or an
    // empty list, to change which signatures match.
    void setBuildSettings(const QStringList &keys)
    {
        BuildSettings::setInstance(QJsonObject{
            {QStringLiteral("storageUrl"), storage.baseUrl()},
            {QStringLiteral("updateStorageBucket"), kBucket},
            {QStringLiteral("updatePackageIdentifier"), QStringLiteral("com.example.vantorel")},
            {QStringLiteral("updateSigningKeys"), QJsonArray::fromStringList(keys)},
        });
    }

    UpdateService &service() { return UpdateService::instance(); }

    // Stores the manifest as compact JSON; b lets a test change how the server answers for this
    // object.
    void putStable(const QJsonObject &o, const StorageServer::Behaviour &b = {})
    {
        storage.putObject(kStable, QJsonDocument(o).toJson(QJsonDocument::Compact), b);
    }
    void putTest(const QJsonObject &o, const StorageServer::Behaviour &b = {})
    {
        storage.putObject(kTest, QJsonDocument(o).toJson(QJsonDocument::Compact), b);
    }

    // A signed release: the installer object and its manifest fields.
    QJsonObject release(const QString &version, qint64 build, const QByteArray &installer, qint64 minBuild = -1,
                        const QString &object = QStringLiteral("releases/vantorel/vantorel.deb"))
    {
        // Uploads the installer first so the manifest's windowsInstallerUrl names an object the
        // server already holds.
        storage.putObject(object, installer);
        QJsonObject o = manifest(version, build, minBuild, storage.objectUrl(object).toString(QUrl::FullyEncoded));
        // The signature is over a statement built from version, build and the installer's SHA-256,
        // so it matches only these exact bytes and numbers.
        o.insert(QStringLiteral("windowsInstallerSignature"), sign(version, build, installer));
        return o;
    }

    QString sign(const QString &version, qint64 build, const QByteArray &bytes,
                 const QString &appId = QStringLiteral("vantorel"))
    {
        // Hex text of the SHA-256, the form statement() is given; appId defaults to "vantorel",
        // the appId UpdateConfig::forThisProgram yields.
        const QByteArray sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        return QString::fromLatin1(
            installer_signature::signEd25519(privateKey, installer_signature::statement(appId, version, build, sha))
                .toBase64());
    }

    // Blocks until init with the program's own configuration has finished, so the test can inspect
    // the service straight afterwards.
    void initAndWait() { awaitTask(service().init(UpdateConfig::forThisProgram())); }
};

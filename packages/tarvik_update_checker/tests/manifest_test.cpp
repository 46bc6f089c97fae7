// The release manifest reader, the manifest addresses and the version rules.
#include "installer_signature.h"
#include "remote_version_info.h"
#include "update_config.h"
#include "update_service.h"

#include "build_settings/build_settings.h"
#include "errors/exception.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <optional>

// Its own forwarding struct covering only the static helpers these tests call, so none of them
// needs a fixture or a running service.
struct UpdateServiceTestAccess {
    static int cmpSemver(const QString &a, const QString &b) { return UpdateService::cmpSemver(a, b); }
    static std::pair<UpdateStatus, bool> compare(const RemoteVersionInfo &r, const QString &v, qint64 b)
    {
        return UpdateService::compare(r, UpdateService::LocalIdentity{v, b});
    }
    static std::optional<RemoteVersionInfo> pickNewest(const std::optional<RemoteVersionInfo> &s,
                                                       const std::optional<RemoteVersionInfo> &t)
    {
        return UpdateService::pickNewest(s, t);
    }
    static qint64 parseInt(const QString &t) { return UpdateService::parseInt(t); }
};
using A = UpdateServiceTestAccess;

namespace {
// JSON written with single quotes, which keeps the test data readable.
QByteArray J(const char *text) { return QByteArray(text).replace('\'', '"'); }

// Parses the J-converted text. Malformed JSON gives an empty object, which fromJson reads just
// like "{}".
RemoteVersionInfo read(const QByteArray &json)
{
    return RemoteVersionInfo::fromJson(QJsonDocument::fromJson(J(json)).object());
}
}  // namespace

// Table-driven checks of manifest parsing, manifest URLs, version comparison and the signature
// statement; none of them uses the network.
class ManifestTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a manifest and the fields expected from it. Absent keys read as empty text
    // and 0.
    void readsKeys_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("version");
        QTest::addColumn<qint64>("build");
        QTest::addColumn<qint64>("minBuild");
        QTest::addColumn<QString>("installer");
        QTest::addColumn<QString>("apk");
        QTest::addColumn<QString>("signature");

        QTest::newRow("empty object") << QByteArray("{}") << "" << 0LL << 0LL << ""
                                      << ""
                                      << "";
        QTest::newRow("all stored keys") << (J(
            "{'version':'1.0.6','windowsBuildNumber':14,'minWindowsBuild':10,"
            "                 "
            "'windowsInstallerUrl':'https://x/i.exe','apkUrl':'https://x/a.apk','windowsInstallerSignature':'c2ln'}"))
                                         << "1.0.6" << 14LL << 10LL << "https://x/i.exe"
                                         << "https://x/a.apk"
                                         << "c2ln";
        // Fractions are cut toward zero: 14.9 becomes 14 and -2.5 becomes -2, not -3.
        QTest::newRow("fraction dropped")
            << (J("{'windowsBuildNumber':14.9,'minWindowsBuild':-2.5}")) << "" << 14LL << -2LL << ""
            << ""
            << "";
        // androidVersion fills version only when version is empty or absent; a non-empty version
        // takes precedence.
        QTest::newRow("empty version uses androidVersion")
            << (J("{'version':'','androidVersion':'2.0.0'}")) << "2.0.0" << 0LL << 0LL << ""
            << ""
            << "";
        QTest::newRow("absent version uses androidVersion")
            << (J("{'androidVersion':'2.0.0'}")) << "2.0.0" << 0LL << 0LL << ""
            << ""
            << "";
        QTest::newRow("version wins over androidVersion")
            << (J("{'version':'1.1','androidVersion':'2.0.0'}")) << "1.1" << 0LL << 0LL << ""
            << ""
            << "";
        // null counts as absent for every key listed, so it neither throws nor sets a value.
        QTest::newRow("nulls are absent") << (J(
            "{'version':null,'androidVersion':null,'windowsBuildNumber':null,'windowsInstallerUrl':null,"
            "                 "
            "'minWindowsBuild':null,'apkUrl':null,'webBuildNumber':null,'iosAppStoreId':null,'releaseNotes':null}"))
                                          << "" << 0LL << 0LL << ""
                                          << ""
                                          << "";
        // Keys for other platforms are accepted when their type fits, but they leave the checked
        // fields at their defaults.
        QTest::newRow("other platforms' keys of the right type")
            << (J("{'webBuildNumber':1,'androidBuildNumber':2,'minWebBuild':3,'minAndroidBuild':4,"
                  "                 'iosAppStoreId':'123','releaseNotes':'notes','version':'1.0'}"))
            << "1.0" << 0LL << 0LL << ""
            << ""
            << "";
        QTest::newRow("unknown keys ignored")
            << (J("{'foo':[1,2],'bar':{'a':true},'version':'3'}")) << "3" << 0LL << 0LL << ""
            << ""
            << "";
    }
    void readsKeys()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, version);
        QFETCH(qint64, build);
        QFETCH(qint64, minBuild);
        QFETCH(QString, installer);
        QFETCH(QString, apk);
        QFETCH(QString, signature);
        const RemoteVersionInfo info = read(json);
        QCOMPARE(info.version, version);
        QCOMPARE(info.windowsBuildNumber, build);
        QCOMPARE(info.minWindowsBuild, minBuild);
        QCOMPARE(info.windowsInstallerUrl, installer);
        QCOMPARE(info.apkUrl, apk);
        QCOMPARE(info.windowsInstallerSignature, signature);
    }

    // Builds one row per key and wrong type: text keys given as number, bool or array, and numeric
    // keys given as string or object.
    void rejectsWrongTypes_data()
    {
        QTest::addColumn<QByteArray>("json");
        const char *strings[] = {"version", "androidVersion", "windowsInstallerUrl", "windowsInstallerSignature",
                                 "apkUrl",  "iosAppStoreId",  "releaseNotes"};
        const char *numbers[] = {"windowsBuildNumber", "minWindowsBuild", "webBuildNumber",
                                 "androidBuildNumber", "minWebBuild",     "minAndroidBuild"};
        for (const char *key : strings) {
            QTest::addRow("%s as number", key) << (QByteArray("{\"") + key + "\":14}");
            QTest::addRow("%s as bool", key) << (QByteArray("{\"") + key + "\":true}");
            QTest::addRow("%s as array", key) << (QByteArray("{\"") + key + "\":[\"a\"]}");
        }
        for (const char *key : numbers) {
            QTest::addRow("%s as string", key) << (QByteArray("{\"") + key + "\":\"14\"}");
            QTest::addRow("%s as object", key) << (QByteArray("{\"") + key + "\":{}}");
        }
        // 1e300 and -1e20 are valid JSON numbers outside the range of qint64, and reading them
        // throws rather than clamping or wrapping.
        QTest::newRow("build number out of range") << (J("{'windowsBuildNumber':1e300}"));
        QTest::newRow("min build out of range") << (J("{'minWindowsBuild':-1e20}"));
    }
    void rejectsWrongTypes()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(FormatException, read(json));
    }

    void manifestAddresses()
    {
        // The manifest URL has the form /v0/b/<bucket>/o/<object path>?alt=media, with the slashes
        // in the object path encoded as %2F.
        BuildSettings::setInstance(QJsonObject{{"storageUrl", "https://storage.example/"}});
        UpdateConfig config;
        config.appId = "vantorel";
        config.storageBucket = "vantorel.appspot.com";
        QCOMPARE(
            config.versionJsonUrl().toString(QUrl::FullyEncoded),
            QString(
                "https://storage.example/v0/b/vantorel.appspot.com/o/releases%2Fvantorel%2Fversion.json?alt=media"));
        QCOMPARE(config.testVersionJsonUrl().toString(QUrl::FullyEncoded),
                 QString("https://storage.example/v0/b/vantorel.appspot.com/o/"
                         "releases%2Fvantorel%2Ftest%2Fversion.json?alt=media"));
        // Letters, digits and -_.!~*'() pass through unchanged; everything else is percent-encoded
        // byte by byte as UTF-8, so é becomes %C3%A9.
        QCOMPARE(encodeUriComponent("a-_.!~*'()z 09/?#&=+%é"),
                 QByteArray("a-_.!~*'()z%2009%2F%3F%23%26%3D%2B%25%C3%A9"));

        BuildSettings::setInstance(QJsonObject{{"storageUrl", "http://storage.example"}});
        QVERIFY_THROWS_EXCEPTION(StateError, config.versionJsonUrl());
        BuildSettings::setInstance(QJsonObject{{"storageUrl", "http://127.0.0.1:9199"}});
        QCOMPARE(config.versionJsonUrl().host(), QString("127.0.0.1"));
    }

    void programConfiguration()
    {
        BuildSettings::setInstance(
            QJsonObject{{"updatePackageIdentifier", "com.example.app"}, {"updateStorageBucket", "bucket-1"}});
        // forThisProgram takes the package identifier and bucket from the build settings, fixes
        // appId and the APK channel, and leaves appStoreId empty.
        const UpdateConfig c = UpdateConfig::forThisProgram();
        QCOMPARE(c.appId, QString("vantorel"));
        QCOMPARE(c.appStoreId, QString());
        QCOMPARE(c.androidPackage, QString("com.example.app"));
        QCOMPARE(c.storageBucket, QString("bucket-1"));
        QVERIFY(c.androidChannel == AndroidUpdateChannel::apk);
    }

    // Versions compare piece by piece as numbers, with missing pieces counted as 0. A piece that
    // is not a plain number counts as 0, so "1.0.5-beta" equals "1.0.0".
    void cmpSemver_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("equal") << "1.0.5"
                               << "1.0.5" << 0;
        QTest::newRow("1.0 = 1.0.0") << "1.0"
                                     << "1.0.0" << 0;
        QTest::newRow("1.2 = 1.2.0") << "1.2"
                                     << "1.2.0" << 0;
        QTest::newRow("1.10 > 1.9") << "1.10"
                                    << "1.9" << 1;
        QTest::newRow("1.9 < 1.10") << "1.9"
                                    << "1.10" << -1;
        QTest::newRow("suffix counts as 0") << "1.0.5-beta"
                                            << "1.0.0" << 0;
        QTest::newRow("white space trimmed") << " 1 . 2 "
                                             << "1.2" << 0;
        QTest::newRow("empty pieces are 0") << "1..2"
                                            << "1.0.2" << 0;
        QTest::newRow("empty text") << ""
                                    << "0" << 0;
        QTest::newRow("longer list") << "1.0.0.1"
                                     << "1.0" << 1;
        QTest::newRow("major decides") << "2.0"
                                       << "1.99.99" << 1;
    }
    void cmpSemver()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QCOMPARE(A::cmpSemver(a, b), expected);
        // Checking both argument orders confirms the sign flips, so the result is antisymmetric
        // for every row.
        QCOMPARE(A::cmpSemver(b, a), -expected);
    }

    // Only an optional sign followed by digits is accepted. Spaces at either end, letters or
    // overflow give 0 instead of a partial value.
    void parseInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");
        QTest::newRow("digits") << "13" << 13LL;
        QTest::newRow("signed") << "-4" << -4LL;
        QTest::newRow("plus") << "+4" << 4LL;
        QTest::newRow("empty") << "" << 0LL;
        QTest::newRow("white space is not removed") << " 13" << 0LL;
        QTest::newRow("trailing space") << "13 " << 0LL;
        QTest::newRow("letters") << "13a" << 0LL;
        QTest::newRow("overflow") << "99999999999999999999" << 0LL;
    }
    void parseInt()
    {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        QCOMPARE(A::parseInt(text), value);
    }

    // forced is true only when an update exists and the running build is below minWindowsBuild:
    // build 13 against a minimum of 14 is forced, against 13 it is not, and a minimum of 99 forces
    // nothing when the program is already up to date.
    void compare_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("runningVersion");
        QTest::addColumn<qint64>("runningBuild");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("forced");
        const int up = int(UpdateStatus::upToDate), win = int(UpdateStatus::windowsUpdate);
        QTest::newRow("same build") << (J("{'version':'1.0.5','windowsBuildNumber':13}")) << "1.0.5" << 13LL << up
                                    << false;
        QTest::newRow("newer build") << (J("{'version':'1.0.5','windowsBuildNumber':14}")) << "1.0.5" << 13LL << win
                                     << false;
        QTest::newRow("newer build, min 14") << (J("{'version':'1.0.5','windowsBuildNumber':14,'minWindowsBuild':14}"))
                                             << "1.0.5" << 13LL << win << true;
        QTest::newRow("newer build, min 13") << (J("{'version':'1.0.5','windowsBuildNumber':14,'minWindowsBuild':13}"))
                                             << "1.0.5" << 13LL << win << false;
        // A newer version wins despite a lower build: 1.0.6 build 1 beats 1.0.5 build 13, and
        // build 13 is not below the minimum of 10.
        QTest::newRow("newer version, min 10") << (J("{'version':'1.0.6','windowsBuildNumber':1,'minWindowsBuild':10}"))
                                               << "1.0.5" << 13LL << win << false;
        QTest::newRow("running newer build")
            << (J("{'version':'1.0.5','windowsBuildNumber':14}")) << "1.0.5" << 15LL << up << false;
        // Version is compared before build, so running 1.0.6 build 1 is up to date against 1.0.5
        // build 14.
        QTest::newRow("running newer version")
            << (J("{'version':'1.0.5','windowsBuildNumber':14}")) << "1.0.6" << 1LL << up << false;
        QTest::newRow("min above but not outdated")
            << (J("{'version':'1.0.5','windowsBuildNumber':13,'minWindowsBuild':99}")) << "1.0.5" << 13LL << up
            << false;
    }
    void compare()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, runningVersion);
        QFETCH(qint64, runningBuild);
        QFETCH(int, status);
        QFETCH(bool, forced);
        const auto [s, f] = A::compare(read(json), runningVersion, runningBuild);
        QCOMPARE(int(s), status);
        QCOMPARE(f, forced);
    }

    // The newer side is chosen by version, then by build. On a full tie the first (stable)
    // argument is kept, and when one side is missing the other is returned.
    void pickNewest()
    {
        const RemoteVersionInfo stable = read(J("{'version':'1.0.5','windowsBuildNumber':14}"));
        // Same version and build as stable, told apart only by apkUrl, so the tie rule is visible
        // in the result.
        const RemoteVersionInfo tie = read(J("{'version':'1.0.5','windowsBuildNumber':14,'apkUrl':'test'}"));
        const RemoteVersionInfo newerBuild = read(J("{'version':'1.0.5','windowsBuildNumber':15}"));
        const RemoteVersionInfo newerVersion = read(J("{'version':'1.0.6','windowsBuildNumber':1}"));
        const RemoteVersionInfo older = read(J("{'version':'1.0.4','windowsBuildNumber':99}"));
        QVERIFY(!A::pickNewest(std::nullopt, std::nullopt));
        QCOMPARE(*A::pickNewest(stable, std::nullopt), stable);
        QCOMPARE(*A::pickNewest(std::nullopt, tie), tie);
        QCOMPARE(*A::pickNewest(stable, tie), stable);
        QCOMPARE(*A::pickNewest(stable, newerBuild), newerBuild);
        QCOMPARE(*A::pickNewest(stable, newerVersion), newerVersion);
        QCOMPARE(*A::pickNewest(stable, older), stable);
    }

    // The statement is fixed text with one field per line. A version containing a newline and
    // another field is refused with an exception, so no field can be faked.
    void signatureStatement()
    {
        const QByteArray sha(64, 'a');
        QCOMPARE(installer_signature::statement("vantorel", "1.0.6", 14, sha),
                 QByteArray("vantorel-installer-signature-v1\napp: vantorel\nversion: 1.0.6\nbuild: 14\nsha256: ") + sha
                     + "\n");
        QVERIFY_THROWS_EXCEPTION(Exception, installer_signature::statement("vantorel", "1.0.6\nbuild: 1", 14, sha));

        // A fresh pair signs and verifies, while a changed message, a public key cut to 31 bytes
        // or a signature cut to 63 bytes all fail to verify.
        QByteArray priv, pub;
        installer_signature::generateEd25519(&priv, &pub);
        const QByteArray sig = installer_signature::signEd25519(priv, "message");
        QVERIFY(installer_signature::verifyEd25519(pub, "message", sig));
        QVERIFY(!installer_signature::verifyEd25519(pub, "messagE", sig));
        QVERIFY(!installer_signature::verifyEd25519(pub.left(31), "message", sig));
        QVERIFY(!installer_signature::verifyEd25519(pub, "message", sig.left(63)));
    }
};

// Runs the tests without a GUI application object; the moc include supplies the Q_OBJECT code for
// ManifestTest.
QTEST_GUILESS_MAIN(ManifestTest)
#include "manifest_test.moc"

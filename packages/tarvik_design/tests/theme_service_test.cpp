/*
 * Tests the static TarvikThemeService against a real SettingsStore file in a temporary folder: how
 * mode names map to values, what init reads, when hasStoredMode is true, and how setMode notifies
 * and writes. init gives every test function a fresh settings path that does not exist yet and
 * resets the service, so no test sees another's state. The provider is what
 * TarvikThemeService::init receives; until an init succeeds, setMode only changes the in-memory
 * mode and writes no file.
 */
#include "errors/exception.h"
#include "settings/settings_store.h"
#include "tarvik_theme_service.h"
#include "support/await.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <QTest>

Q_DECLARE_METATYPE(TarvikThemeMode)

// The stored theme mode: names, init, hasStoredMode, setMode and their failure rules.
class ThemeServiceTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<SettingsStore> store;
    TarvikThemeService::StoreProvider provider;  // hands the store above to init

    // Overwrites the settings file directly, bypassing the store; its folder must already exist,
    // since the open is verified.
    void writeFile(const QJsonObject &object)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(object).toJson());
    }
    // A missing file yields an empty object, so a later value(...).toString() gives an empty
    // string instead of failing.
    QJsonObject readFile()
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    // Counts the listener calls on the mode value made while action runs; the listener is removed
    // afterwards so later changes are not counted.
    int countNotifications(std::function<void()> action)
    {
        int n = 0;
        const int id = TarvikThemeService::mode().addListener([&](const TarvikThemeMode &) { ++n; });
        action();
        TarvikThemeService::mode().removeListener(id);
        return n;
    }

private slots:
    void init()
    {
        // A random subfolder makes the path new for each test; the folder is not created, so tests
        // that need a file call mkpath first.
        path = dir.filePath(QString::number(QRandomGenerator::global()->generate()) + "/settings.json");
        store = std::make_unique<SettingsStore>(path);
        SettingsStore *s = store.get();
        // The lambda holds a raw pointer into store, which stays valid until the next init
        // replaces the store.
        provider = [s]() -> SettingsStore & { return *s; };
        TarvikThemeService::resetForTesting();
    }

    // Every mode survives name then fromPrefs, there are exactly four modes, and the names are
    // camelCase, as highContrast shows.
    void namesRoundTrip()
    {
        for (TarvikThemeMode m : TarvikThemeModeX::values())
            QCOMPARE(TarvikThemeModeX::fromPrefs(TarvikThemeModeX::name(m)), m);
        QCOMPARE(TarvikThemeModeX::values().size(), 4);
        QCOMPARE(TarvikThemeModeX::name(TarvikThemeMode::highContrast), QString("highContrast"));
    }

    void beforeInitOnlyChangesMode()
    {
        // Before any init the mode is light and setMode changes only the value: no file appears
        // and nothing counts as stored.
        QCOMPARE(TarvikThemeService::mode().value(), TarvikThemeMode::light);
        QVERIFY(!TarvikThemeService::hasStoredMode());
        awaitTask(TarvikThemeService::setMode(TarvikThemeMode::classic));
        QCOMPARE(TarvikThemeService::mode().value(), TarvikThemeMode::classic);
        QVERIFY(!QFile::exists(path));
        QVERIFY(!TarvikThemeService::hasStoredMode());
    }

    void firstStartStoresDark()
    {
        // Start-up's theme step: init, then dark when nothing is stored.
        awaitTask(TarvikThemeService::init(provider));
        QVERIFY(!TarvikThemeService::hasStoredMode());
        awaitTask(TarvikThemeService::setMode(TarvikThemeMode::dark));
        QCOMPARE(TarvikThemeService::mode().value(), TarvikThemeMode::dark);
        // After init, setMode writes the mode's name under the tarvik_theme_mode key.
        QCOMPARE(readFile().value("tarvik_theme_mode").toString(), QString("dark"));
        QVERIFY(TarvikThemeService::hasStoredMode());
    }

    // With no settings file, init leaves the mode that was set before it.
    void nothingStoredKeepsEarlierMode()
    {
        awaitTask(TarvikThemeService::setMode(TarvikThemeMode::highContrast));
        awaitTask(TarvikThemeService::init(provider));
        QCOMPARE(TarvikThemeService::mode().value(), TarvikThemeMode::highContrast);
    }

    void storedNames_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<TarvikThemeMode>("expected");
        QTest::newRow("light") << "light" << TarvikThemeMode::light;
        QTest::newRow("dark") << "dark" << TarvikThemeMode::dark;
        QTest::newRow("classic") << "classic" << TarvikThemeMode::classic;
        QTest::newRow("highContrast") << "highContrast" << TarvikThemeMode::highContrast;
        // Matching is exact and case-sensitive: any other text, including a different case, empty
        // text or leading space, yields light and replaces the classic set before init.
        QTest::newRow("other case") << "HighContrast" << TarvikThemeMode::light;
        QTest::newRow("upper") << "DARK" << TarvikThemeMode::light;
        QTest::newRow("empty") << "" << TarvikThemeMode::light;
        QTest::newRow("unknown") << "sepia" << TarvikThemeMode::light;
        QTest::newRow("padded") << " dark" << TarvikThemeMode::light;
    }
    void storedNames()
    {
        QFETCH(QString, stored);
        QFETCH(TarvikThemeMode, expected);
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeFile({{"tarvik_theme_mode", stored}, {"other", 1}});
        awaitTask(TarvikThemeService::setMode(TarvikThemeMode::classic));  // before init: not stored
        awaitTask(TarvikThemeService::init(provider));
        QCOMPARE(TarvikThemeService::mode().value(), expected);
        // hasStoredMode is true once the key is present, even when its text is not one of the four
        // names.
        QVERIFY(TarvikThemeService::hasStoredMode());
        // The stored text stays as it was until the next setMode.
        QCOMPARE(readFile().value("tarvik_theme_mode").toString(), stored);
    }

    void sameModeNotifiesNobodyButWrites()
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeFile({{"tarvik_theme_mode", "classic"}});
        awaitTask(TarvikThemeService::init(provider));
        QCOMPARE(TarvikThemeService::mode().value(), TarvikThemeMode::classic);
        writeFile({{"marker", true}});  // changed behind the store's back
        // Setting the current mode again raises no notification but still writes the key back over
        // the file that was changed behind the store; a real change raises exactly one.
        const int n = countNotifications([] { awaitTask(TarvikThemeService::setMode(TarvikThemeMode::classic)); });
        QCOMPARE(n, 0);
        QCOMPARE(readFile().value("tarvik_theme_mode").toString(), QString("classic"));
        QCOMPARE(countNotifications([] { awaitTask(TarvikThemeService::setMode(TarvikThemeMode::dark)); }), 1);
    }

    void storedNonTextFailsWithTypeError()
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeFile({{"tarvik_theme_mode", 2}});
        awaitTask(TarvikThemeService::setMode(TarvikThemeMode::dark));
        // A stored number instead of text makes init throw TypeError and keeps the mode set
        // earlier; hasStoredMode then throws the same way.
        QVERIFY_THROWS_EXCEPTION(TypeError, awaitTask(TarvikThemeService::init(provider)));
        QCOMPARE(TarvikThemeService::mode().value(), TarvikThemeMode::dark);
        QVERIFY_THROWS_EXCEPTION(TypeError, TarvikThemeService::hasStoredMode());
    }

    void storeThatCannotBeObtained()
    {
        // A provider that throws makes init rethrow its StateError, whose text gains the "Bad
        // state: " prefix; the service then acts as before init, so setMode changes the mode but
        // creates no file.
        provider = []() -> SettingsStore & { throw StateError("no settings store"); };
        try {
            awaitTask(TarvikThemeService::init(provider));
            QFAIL("init succeeded");
        } catch (const StateError &e) {
            QCOMPARE(e.toString(), QString("Bad state: no settings store"));
        }
        QCOMPARE(TarvikThemeService::mode().value(), TarvikThemeMode::light);
        QVERIFY(!TarvikThemeService::hasStoredMode());
        awaitTask(TarvikThemeService::setMode(TarvikThemeMode::dark));
        QCOMPARE(TarvikThemeService::mode().value(), TarvikThemeMode::dark);
        QVERIFY(!QFile::exists(path));
    }

    void failedWriteFailsAfterModeChanged()
    {
        // The settings folder cannot be created: a plain file stands where it should be.
        QFile blocker(dir.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        auto blocked = std::make_unique<SettingsStore>(dir.filePath("blocker/settings.json"));
        SettingsStore *s = blocked.get();
        provider = [s]() -> SettingsStore & { return *s; };
        awaitTask(TarvikThemeService::init(provider));
        // The write fails because the folder cannot be created, yet the mode has already changed:
        // setMode updates the value before the write throws.
        QVERIFY_THROWS_EXCEPTION(Exception, awaitTask(TarvikThemeService::setMode(TarvikThemeMode::highContrast)));
        QCOMPARE(TarvikThemeService::mode().value(), TarvikThemeMode::highContrast);
    }
};

QTEST_GUILESS_MAIN(ThemeServiceTest)
#include "theme_service_test.moc"

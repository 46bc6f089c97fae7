/*
 * Tests the three preference singletons — NotificationPrefs, VideoRangePrefs and WindowsPrefs —
 * over the JSON file behind SettingsStore. init resets the singletons; useStore then points the
 * store at a new file per call, optionally pre-filled, and stored() reads that file back. The
 * tests cover defaults, reading keys, limiting history days to 1, 3 or 7, setters that update the
 * observable before writing, setters used before init, type errors that stop init at the bad key,
 * unreadable or unwritable stores, and the day labels.
 */
#include "core/notifications/notification_prefs.h"
#include "core/prefs/video_range_prefs.h"
#include "core/tray/windows_prefs.h"
#include "errors/exception.h"
#include "settings/settings_store.h"
#include "support/await.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

class PrefsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // The settings file of the current test, which stored() reads back.
    QString path;
    int round = 0;

    void useStore(const QJsonObject &contents)
    {
        // A numbered file name per call, so no test sees a file left by an earlier one.
        path = dir.filePath(QStringLiteral("settings-%1.json").arg(++round));
        // Empty contents create no file, so the store starts out absent.
        if (!contents.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QJsonDocument(contents).toJson());
        }
        SettingsStore::setInstancePath(path);
    }
    // Gives an empty object when the file is missing, which lets tests show that nothing was
    // written.
    QJsonObject stored() const
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

private slots:
    void init()
    {
        // The singletons keep values between tests, so each test starts from a fresh instance.
        NotificationPrefs::resetInstance();
        VideoRangePrefs::resetInstance();
        WindowsPrefs::resetInstance();
    }

    void nothingStoredGivesDefaultsAndWritesNothing()
    {
        useStore({});
        awaitTask(NotificationPrefs::instance().init());
        awaitTask(VideoRangePrefs::instance().init());
        awaitTask(WindowsPrefs::instance().init());
        QCOMPARE(NotificationPrefs::instance().soundEnabled.value(), true);
        QCOMPARE(VideoRangePrefs::instance().historyDays.value(), 1);
        QCOMPARE(WindowsPrefs::instance().minimiseToTray.value(), true);
        QCOMPARE(WindowsPrefs::instance().startOnBoot.value(), false);
        // Reading defaults never creates the file.
        QVERIFY(!QFile::exists(path));
    }

    void storedValuesAreRead_data()
    {
        QTest::addColumn<QJsonObject>("contents");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("boot");
        QTest::newRow("all set") << QJsonObject{{"vtrl_notif_sound", false},
                                                {"vtrl_video_history_days", 7},
                                                {"vtrl_win_minimise_to_tray", false},
                                                {"vtrl_win_start_on_boot", true}}
                                 << false << 7 << false << true;
        QTest::newRow("three days") << QJsonObject{{"vtrl_video_history_days", 3}} << true << 3 << true << false;
        // 5 is not an allowed day count, so it reads as 1, but the stored 5 is left untouched.
        QTest::newRow("five days reads as one")
            << QJsonObject{{"vtrl_video_history_days", 5}} << true << 1 << true << false;
        QTest::newRow("zero") << QJsonObject{{"vtrl_video_history_days", 0}} << true << 1 << true << false;
        QTest::newRow("negative") << QJsonObject{{"vtrl_video_history_days", -7}} << true << 1 << true << false;
        // A JSON null is read as absent and gives the default, not a type error.
        QTest::newRow("null is absent") << QJsonObject{{"vtrl_notif_sound", QJsonValue::Null}} << true << 1 << true
                                        << false;
        // Keys belonging to other parts of the app are ignored.
        QTest::newRow("other keys") << QJsonObject{{"tarvik_theme_mode", "dark"}} << true << 1 << true << false;
    }
    void storedValuesAreRead()
    {
        QFETCH(QJsonObject, contents);
        useStore(contents);
        awaitTask(NotificationPrefs::instance().init());
        awaitTask(VideoRangePrefs::instance().init());
        awaitTask(WindowsPrefs::instance().init());
        QTEST(NotificationPrefs::instance().soundEnabled.value(), "sound");
        QTEST(VideoRangePrefs::instance().historyDays.value(), "days");
        QTEST(WindowsPrefs::instance().minimiseToTray.value(), "tray");
        QTEST(WindowsPrefs::instance().startOnBoot.value(), "boot");
        QCOMPARE(stored(), contents);  // init never writes, an out-of-range day count included
    }

    void settersSetTheObservableFirstThenWrite()
    {
        useStore({});
        auto &sound = NotificationPrefs::instance();
        auto &range = VideoRangePrefs::instance();
        auto &win = WindowsPrefs::instance();
        awaitTask(sound.init());
        awaitTask(range.init());
        awaitTask(win.init());

        QStringList seen;
        // Each listener records the new value and whether its key was already in the file when
        // notified.
        sound.soundEnabled.addListener([&](bool v) {
            seen << QStringLiteral("sound=%1 stored=%2").arg(v).arg(stored().contains("vtrl_notif_sound"));
        });
        range.historyDays.addListener([&](int v) {
            seen << QStringLiteral("days=%1 stored=%2").arg(v).arg(stored().contains("vtrl_video_history_days"));
        });
        win.startOnBoot.addListener([&](bool v) {
            seen << QStringLiteral("boot=%1 stored=%2").arg(v).arg(stored().contains("vtrl_win_start_on_boot"));
        });

        awaitTask(sound.setSoundEnabled(false));
        awaitTask(range.setHistoryDays(3));
        awaitTask(win.setStartOnBoot(true));
        awaitTask(win.setMinimiseToTray(false));
        // Every entry has stored=0, so each observable changes before its write. minimiseToTray
        // has no listener and adds no entry.
        QCOMPARE(seen, (QStringList{"sound=0 stored=0", "days=3 stored=0", "boot=1 stored=0"}));
        QCOMPARE(stored(), (QJsonObject{{"vtrl_notif_sound", false},
                                        {"vtrl_video_history_days", 3},
                                        {"vtrl_win_start_on_boot", true},
                                        {"vtrl_win_minimise_to_tray", false}}));

        // The same value again notifies nobody but is still written.
        QFile::remove(path);
        // Removing the file and reloading gives an empty store, so the next write can be seen
        // alone.
        SettingsStore::instance().reload();
        awaitTask(sound.setSoundEnabled(false));
        // The value is unchanged, so no listener fires.
        QCOMPARE(seen.size(), 3);
        // The write still happens: the file holds just that key.
        QCOMPARE(stored(), (QJsonObject{{"vtrl_notif_sound", false}}));
    }

    void historyDaysOnlyHoldsOneThreeOrSeven_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("expected");
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("3") << 3 << 3;
        QTest::newRow("7") << 7 << 7;
        QTest::newRow("5") << 5 << 1;
        QTest::newRow("0") << 0 << 1;
        QTest::newRow("-3") << -3 << 1;
        QTest::newRow("30") << 30 << 1;
    }
    void historyDaysOnlyHoldsOneThreeOrSeven()
    {
        QFETCH(int, given);
        QFETCH(int, expected);
        // Starting from a stored 7 shows that the setter rewrites the file even when the result is
        // 1.
        useStore({{"vtrl_video_history_days", 7}});
        auto &range = VideoRangePrefs::instance();
        awaitTask(range.init());
        awaitTask(range.setHistoryDays(given));
        // Values other than 1, 3 or 7 become 1 in both the observable and the file.
        QCOMPARE(range.historyDays.value(), expected);
        QCOMPARE(stored().value("vtrl_video_history_days").toInt(), expected);
    }

    void setterBeforeInitChangesOnlyTheValue()
    {
        useStore({{"vtrl_notif_sound", true}});
        auto &sound = NotificationPrefs::instance();
        awaitTask(sound.setSoundEnabled(false));
        awaitTask(WindowsPrefs::instance().setStartOnBoot(true));
        awaitTask(VideoRangePrefs::instance().setHistoryDays(7));
        QCOMPARE(sound.soundEnabled.value(), false);
        // Before init the setters change only the observables; the file keeps its true.
        QCOMPARE(stored(), (QJsonObject{{"vtrl_notif_sound", true}}));
        awaitTask(sound.init());  // init overrides what was set before it
        // init replaces the earlier value with the stored true.
        QCOMPARE(sound.soundEnabled.value(), true);
    }

    void wrongTypeFailsInitAtThatKey_data()
    {
        QTest::addColumn<QJsonObject>("contents");
        QTest::addColumn<bool>("tray");
        QTest::newRow("tray key wrong") << QJsonObject{{"vtrl_win_minimise_to_tray", "yes"},
                                                       {"vtrl_win_start_on_boot", true}}
                                        << true;
        QTest::newRow("boot key wrong") << QJsonObject{{"vtrl_win_minimise_to_tray", false},
                                                       {"vtrl_win_start_on_boot", 1}}
                                        << false;
    }
    void wrongTypeFailsInitAtThatKey()
    {
        QFETCH(QJsonObject, contents);
        useStore(contents);
        auto &win = WindowsPrefs::instance();
        QVERIFY_THROWS_EXCEPTION(TypeError, awaitTask(win.init()));
        QTEST(win.minimiseToTray.value(), "tray");  // read before the bad key, or still initial
        // startOnBoot is never read successfully, so it stays false in both rows.
        QCOMPARE(win.startOnBoot.value(), false);
        awaitTask(win.setStartOnBoot(true));  // the store is held: setters write through
        QCOMPARE(stored().value("vtrl_win_start_on_boot"), QJsonValue(true));
    }

    void wrongTypesOfTheOtherKeys_data()
    {
        QTest::addColumn<QJsonObject>("contents");
        QTest::newRow("sound text") << QJsonObject{{"vtrl_notif_sound", "off"}, {"vtrl_video_history_days", "3"}};
        // A number for sound, a fraction for days, an object for sound and a bool for days are
        // each type errors.
        QTest::newRow("days fraction") << QJsonObject{{"vtrl_notif_sound", 0}, {"vtrl_video_history_days", 2.5}};
        QTest::newRow("days bool") << QJsonObject{{"vtrl_notif_sound", QJsonObject{}},
                                                  {"vtrl_video_history_days", true}};
    }
    void wrongTypesOfTheOtherKeys()
    {
        QFETCH(QJsonObject, contents);
        useStore(contents);
        QVERIFY_THROWS_EXCEPTION(TypeError, awaitTask(NotificationPrefs::instance().init()));
        QVERIFY_THROWS_EXCEPTION(TypeError, awaitTask(VideoRangePrefs::instance().init()));
        // After the failed init both values keep their defaults.
        QCOMPARE(NotificationPrefs::instance().soundEnabled.value(), true);
        QCOMPARE(VideoRangePrefs::instance().historyDays.value(), 1);
    }

    void unreadableStoreLeavesDefaultsAndNoStore()
    {
        path = dir.filePath(QStringLiteral("a-folder-%1").arg(++round));
        QVERIFY(QDir().mkpath(path));  // a folder where the file should be: it cannot be read
        SettingsStore::setInstancePath(path);
        auto &sound = NotificationPrefs::instance();
        // Reading a folder as the settings file fails init with an Exception.
        QVERIFY_THROWS_EXCEPTION(Exception, awaitTask(sound.init()));
        QCOMPARE(sound.soundEnabled.value(), true);
        awaitTask(sound.setSoundEnabled(false));  // no store: the value only, and no error
        QCOMPARE(sound.soundEnabled.value(), false);
    }

    void failedWriteFailsTheSetterButKeepsTheValue()
    {
        const QString blocker = dir.filePath(QStringLiteral("blocker-%1").arg(++round));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        SettingsStore::setInstancePath(blocker + QStringLiteral("/settings.json"));  // parent is a file
        auto &range = VideoRangePrefs::instance();
        awaitTask(range.init());
        // The directory cannot be created under a file, so the write fails and the setter throws.
        QVERIFY_THROWS_EXCEPTION(Exception, awaitTask(range.setHistoryDays(3)));
        // The observable was already set before the write, so 3 is kept despite the error.
        QCOMPARE(range.historyDays.value(), 3);
    }

    void labels_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("label");
        // Only 1, 3 and 7 have their own labels; every other count, zero and negatives included,
        // reads as "N days".
        QTest::newRow("1") << 1 << "24h";
        QTest::newRow("3") << 3 << "3 days";
        QTest::newRow("7") << 7 << "this week";
        QTest::newRow("2") << 2 << "2 days";
        QTest::newRow("0") << 0 << "0 days";
        QTest::newRow("-1") << -1 << "-1 days";
        QTest::newRow("30") << 30 << "30 days";
    }
    void labels()
    {
        QFETCH(int, days);
        QTEST(VideoRangePrefs::labelFor(days), "label");
    }
};

QTEST_GUILESS_MAIN(PrefsTest)
#include "prefs_test.moc"

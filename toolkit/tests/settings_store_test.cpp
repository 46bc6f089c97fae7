/*
 * Exercises SettingsStore against real files in a temporary folder. It covers typed values across
 * reloads, TypeError on a mismatched read, corrupt files moved aside, whole-file writes, writes
 * that cannot happen, permission modes of the file and its two parent folders, sweeping old stray
 * temporaries, and the default path taken from VersionInfo. Each test uses its own path under
 * m_dir, so tests never share a file. Stores on one path are opened one after another, and a later
 * store must see what an earlier one wrote.
 */
#include "errors/exception.h"
#include "settings/settings_store.h"
#include "support/clocks/test_clock.h"
#include "support/file_mode.h"
#include "version_info/version_info.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class SettingsStoreTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Plants bytes the store did not produce. A failing QVERIFY inside this helper returns only
    // from the helper, not from the calling test.
    static void writeRaw(const QString &p, const QByteArray &bytes)
    {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void roundTripSurvivesReload()
    {
        const QString p = path("round/settings.json");
        {
            SettingsStore store(p);
            QVERIFY(!store.contains("a"));
            store.setBool("a", true);
            // This value needs more than 32 bits, so the round trip shows the integer keeps its
            // full 64-bit range.
            store.setInt("b", 1700000000123);
            store.setString("c", QString::fromUtf8("dark ✓"));
        }
        SettingsStore again(p);
        QCOMPARE(again.getBool("a"), std::optional<bool>(true));
        QCOMPARE(again.getInt("b"), std::optional<qint64>(1700000000123));
        QCOMPARE(again.getString("c"), std::optional<QString>(QString::fromUtf8("dark ✓")));
        QCOMPARE(again.getString("missing"), std::nullopt);
        // remove writes through at once: a store opened afterwards no longer sees the removed key,
        // and the other keys remain.
        again.remove("a");
        SettingsStore third(p);
        QVERIFY(!third.contains("a"));
        QVERIFY(third.contains("b"));
    }

    // Each row stores a JSON value of one type and reads it back with a getter for another type. A
    // fraction read as an int must fail rather than be truncated, and true read as an int must
    // fail rather than give 1.
    void wrongTypeReadsFail_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("getter");
        QTest::newRow("text as bool") << QByteArray(R"({"k":"true"})") << "bool";
        QTest::newRow("number as text") << QByteArray(R"({"k":3})") << "string";
        QTest::newRow("fraction as int") << QByteArray(R"({"k":1.5})") << "int";
        QTest::newRow("bool as int") << QByteArray(R"({"k":true})") << "int";
    }
    void wrongTypeReadsFail()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, getter);
        // Each row gets its own file, named after the row tag, so rows never read each other's
        // data.
        const QString p = path(QStringLiteral("type-%1.json").arg(QTest::currentDataTag()));
        writeRaw(p, json);
        SettingsStore store(p);
        bool threw = false;
        try {
            if (getter == "bool")
                store.getBool("k");
            else if (getter == "int")
                store.getInt("k");
            else
                store.getString("k");
        } catch (const TypeError &) {
            threw = true;
        }
        QVERIFY(threw);
        // The value itself is kept.
        QCOMPARE(QJsonDocument::fromJson(json).object(), QJsonDocument::fromJson([&] {
                                                             QFile f(p);
                                                             f.open(QIODevice::ReadOnly);
                                                             return f.readAll();
                                                         }())
                                                             .object());
    }

    void corruptFileIsKeptAsideAndStoreStartsEmpty()
    {
        const QString p = path("corrupt.json");
        writeRaw(p, "{not json");
        // A file that is not JSON does not make the load throw: the file is moved aside and the
        // store starts empty.
        SettingsStore store(p);
        QVERIFY(!store.contains("x"));
        const QString aside = store.movedAsidePath();
        QVERIFY(!aside.isEmpty());
        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("{not json"));
        // A write after the move creates a new file at the original path.
        store.setBool("x", true);
        // A second corrupt file never overwrites the first one kept aside.
        writeRaw(p, "[1,2]");
        // An array is valid JSON but not an object, so it also counts as corrupt, and the store
        // must pick a different aside name.
        SettingsStore second(p);
        QVERIFY(!second.contains("x"));
        QVERIFY(second.movedAsidePath() != aside);
        QVERIFY(QFile::exists(aside));
        QVERIFY(QFile::exists(second.movedAsidePath()));
    }

    // The store's clock names the file kept aside and decides which strays are old enough to go.
    void storeClockNamesTheKeptFileAndAgesTheStrays()
    {
        const QString dir = path("clocked");
        const QString file = dir + "/settings.json";
        SettingsStore(file).setInt("n", 1);
        // The modification time of the real write is the reference point, and the test clock is
        // set relative to it, so the stray's age is judged by that clock and not by system time.
        const QDateTime written = QFileInfo(file).lastModified().toUTC();
        QFile stray(file + ".qWeRtY");  // fresh by the system clock
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.close();

        // At 30 seconds the stray is too young to remove; at an hour it is gone. The exact cut-off
        // lies in between and is not fixed by this test.
        TestClock clock(written.addSecs(30));
        // The read forces the load, which is when strays are swept.
        SettingsStore(file, false, clock).getInt("n");
        QVERIFY(QFile::exists(stray.fileName()));  // half a minute old by the clock: maybe still written
        clock.set(written.addSecs(3600));
        SettingsStore(file, false, clock).getInt("n");
        QVERIFY(!QFile::exists(stray.fileName()));

        writeRaw(file, "{not json");
        clock.set(QDateTime(QDate(2031, 2, 3), QTime(4, 5, 6), Qt::UTC));
        SettingsStore corrupt(file, false, clock);
        QVERIFY(!corrupt.contains("n"));
        // The aside name is the path, then ".corrupt-", then the clock's UTC time as
        // yyyyMMdd-hhmmss.
        QCOMPARE(corrupt.movedAsidePath(), file + ".corrupt-20310203-040506");
    }

    void writeIsAtomicAndLeavesNoTemporaryFiles()
    {
        const QString dir = path("atomic");
        SettingsStore store(dir + "/settings.json");
        for (int i = 0; i < 20; ++i)
            store.setInt("n", i);
        // Hidden files are listed too, so a dot-named temporary left by any of the 20 writes would
        // also fail the comparison.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.json"});
        SettingsStore again(dir + "/settings.json");
        // A fresh store reads the last of the 20 writes (i = 19).
        QCOMPARE(again.getInt("n"), std::optional<qint64>(19));
    }

    void failedWriteKeepsOldValue()
    {
        const QString dir = path("unwritable");
        QDir().mkpath(dir);
        const QString file = dir + "/settings.json";
        SettingsStore store(file);
        store.setBool("k", true);
        // A folder that is not empty where the file is: no write can replace it, for root too.
        QVERIFY(QFile::rename(file, dir + "/kept.json"));
        QVERIFY(QDir().mkpath(file + "/inside"));
        // The write throws, and the store keeps the value of the last successful write, not the
        // one attempted.
        QVERIFY_THROWS_EXCEPTION(Exception, store.setBool("k", false));
        QCOMPARE(store.getBool("k"), std::optional<bool>(true));
        QVERIFY(QFileInfo(file + "/inside").isDir());
        // Only kept.json is left as a file, so the failed write left no temporary beside it.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.json"});
    }

    void unreadableFileIsNeverReplaced()
    {
        // A path that exists but cannot be opened as a file (here a folder, which binds root too).
        const QString p = path("unopenable.json");
        // The folder has an entry inside, so it is not an empty folder either.
        QVERIFY(QDir().mkpath(p + "/inside"));
        SettingsStore store(p);
        QVERIFY_THROWS_EXCEPTION(Exception, store.getBool("keep"));
        QVERIFY_THROWS_EXCEPTION(Exception, store.setBool("other", true));
        // Every access throws, reads as well as writes, because the load itself fails.
        QVERIFY_THROWS_EXCEPTION(Exception, store.contains("other"));
        // The folder is still there, so the store neither moved nor replaced it.
        QVERIFY(QFileInfo(p + "/inside").isDir());
    }

    // The file is the user's only, in folders the user's only; what exists is never widened, and
    // only the product's own folder and file are narrowed.
    void fileAndFoldersArePrivate_data()
    {
        // ownsFolder goes to the store's constructor. The modes are octal permission bits checked
        // after the load and after one write.
        QTest::addColumn<bool>("ownsFolder");
        QTest::addColumn<int>("companyBefore");  // -1: missing
        QTest::addColumn<int>("folderBefore");
        QTest::addColumn<int>("fileBefore");
        QTest::addColumn<int>("companyAfter");
        QTest::addColumn<int>("folderAfterLoad");
        QTest::addColumn<int>("fileAfterLoad");
        QTest::addColumn<int>("folderAfterWrite");
        // On first start the load creates nothing; the first write creates both folders at 0700.
        QTest::newRow("first start") << true << -1 << -1 << -1 << 0700 << -1 << -1 << 0700;
        // An existing product folder and file that are too wide are narrowed during the load
        // itself, while the company folder keeps 0755.
        QTest::newRow("left open by an earlier build") << true << 0755 << 0755 << 0644 << 0755 << 0700 << 0600 << 0700;
        // An existing company folder at 0711 keeps its mode even when the product folder is
        // created inside it.
        QTest::newRow("company folder kept as it is") << true << 0711 << -1 << -1 << 0711 << -1 << -1 << 0700;
        // A 0400 file is narrower than 0600, so the load leaves it that way.
        QTest::newRow("narrower kept") << true << 0700 << 0700 << 0400 << 0700 << 0700 << 0400 << 0700;
        // Without ownsFolder the product folder keeps 0755 even after a write; the file still ends
        // at 0600, as checked below for every row.
        QTest::newRow("a folder that is not the product's")
            << false << 0755 << 0755 << 0644 << 0755 << 0755 << 0644 << 0755;
    }
    void fileAndFoldersArePrivate()
    {
        QFETCH(bool, ownsFolder);
        QFETCH(int, companyBefore);
        QFETCH(int, folderBefore);
        QFETCH(int, fileBefore);
        QTemporaryDir root;
        const QString company = root.filePath("Company");
        const QString folder = company + "/Product";
        const QString file = folder + "/settings.json";
        if (companyBefore >= 0) {
            QVERIFY(QDir().mkdir(company));
            QCOMPARE(::chmod(QFile::encodeName(company).constData(), mode_t(companyBefore)), 0);
        }
        if (folderBefore >= 0) {
            QVERIFY(QDir().mkdir(folder));
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderBefore)), 0);
        }
        if (fileBefore >= 0) {
            writeRaw(file, R"({"a":1})");
            QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(fileBefore)), 0);
        }

        SettingsStore store(file, ownsFolder);
        store.contains("a");  // the load of a start
        QTEST(fileMode(folder), "folderAfterLoad");
        QTEST(fileMode(file), "fileAfterLoad");
        if (fileBefore == 0400)
            QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0600), 0);  // else not writable here
        store.setInt("b", 2);
        QTEST(fileMode(company), "companyAfter");
        QTEST(fileMode(folder), "folderAfterWrite");
        QCOMPARE(fileMode(file), 0600);
        // A separate store confirms that the write reached the disk.
        QCOMPARE(SettingsStore(file).getInt("b"), std::optional<qint64>(2));
    }

    // A write killed before its rename can leave "settings.json.XXXXXX" beside the file.
    void strayTemporaryFilesAreRemovedAtTheNextLoad()
    {
        const QString dir = path("strays");
        const QString file = dir + "/settings.json";
        SettingsStore(file).setInt("n", 1);
        // Two minutes back by system time counts as old; the file placed with the current time
        // must survive the sweep.
        const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-120);
        const auto place = [&](const QString &name, const QDateTime &time) {
            QFile f(dir + '/' + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Each stray holds a cut-off JSON fragment, like a write that was interrupted midway.
            f.write(R"({"n":)");
            QVERIFY(f.flush());
            // The time is set after the flush, so no buffered data is written at close and the
            // modification time is not moved forward again.
            QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
        };
        place("settings.json.qWeRtY", old);                              // left by an interrupted write
        place("settings.json.Ab12Cd", old);                              // likewise
        place("settings.json.zXcVbN", QDateTime::currentDateTimeUtc());  // another process writing now
        place("settings.json.corrupt-20260101-000000", old);             // kept for the user
        place("settings.json.backup1", old);
        place("other.json.qWeRtY", old);

        SettingsStore next(file);
        QCOMPARE(next.getInt("n"), std::optional<qint64>(1));
        QDir folder(dir);
        folder.setSorting(QDir::Name);
        // Only the two old temporaries of settings.json are removed. The fresh temporary, the
        // corrupt copy, the backup and another file's temporary all stay.
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"other.json.qWeRtY", "settings.json", "settings.json.backup1",
                              "settings.json.corrupt-20260101-000000", "settings.json.zXcVbN"}));
    }

    void defaultPathIsNamedFromTheVersionBlock()
    {
        // Points the config root at the temporary folder so that defaultPath falls inside it. The
        // variable stays set for the rest of the process.
        qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
        const VersionInfo info = VersionInfo::current();
        QCOMPARE(info.companyName, QStringLiteral("Tarvik App Development"));
        QCOMPARE(info.productName, QStringLiteral("Vantorel"));
        QCOMPARE(info.internalName, QStringLiteral("Vantorel"));
        QCOMPARE(info.productVersion, QStringLiteral("1.0.5+13"));
        QCOMPARE(info.version, QStringLiteral("1.0.5"));
        QCOMPARE(info.buildNumber, QStringLiteral("13"));
        // The path is the config root, then the company name, then the product name, then
        // settings.json.
        QCOMPARE(SettingsStore::defaultPath(), m_dir.filePath("Tarvik App Development/Vantorel/settings.json"));
    }
};

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "settings_store_test.moc"

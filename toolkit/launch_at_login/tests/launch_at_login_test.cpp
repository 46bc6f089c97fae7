/*
 * Runs LaunchAtLogin against a temporary XDG_CONFIG_HOME that init sets, so the default backend's
 * folder lookup lands inside a temporary folder. The tests cover the exact file written and its
 * idempotence, an entry left for another path, the Exec quoting table, a real launch through gio,
 * setup's input checks, calls made before setup, file modes, and a folder that cannot be made.
 * Tasks are driven to completion with awaitTask, and exceptions are caught from those awaits.
 */
#include "launch_at_login/launch_at_login.h"

#include "errors/exception.h"
#include "support/await.h"
#include "support/file_mode.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {
// A file that cannot be opened reads as empty, so a missing file compares as no content.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // Fails on a short write as well as on a failed open.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}
}  // namespace

class LaunchAtLoginTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // m_home is made once with the test object, so every test shares the same home folder.
        QVERIFY(m_home.isValid());
        m_config = m_home.filePath(QStringLiteral("config"));
        // Set before any backend call, since the default folder is looked up at each call.
        qputenv("XDG_CONFIG_HOME", m_config.toUtf8());
        // The package name "vantorel" that every setup below uses.
        m_entryPath = m_config + QStringLiteral("/autostart/vantorel.desktop");
    }
    // Removes only the config folder; files elsewhere in m_home, such as the marker, stay between
    // tests.
    void cleanup() { QDir(m_config).removeRecursively(); }

    void entryFollowsEnableAndDisable()
    {
        LaunchAtLogin launch;
        launch.setup(QStringLiteral("Vantorel"), QStringLiteral("/opt/Vantorel/vantorel"), QStringLiteral("vantorel"));
        // With no file present, isEnabled gives false rather than an error.
        QVERIFY(!awaitTask(launch.isEnabled()));
        awaitTask(launch.disable());  // nothing to remove: not an error

        awaitTask(launch.enable());
        QVERIFY(awaitTask(launch.isEnabled()));
        const QByteArray expected = "[Desktop Entry]\n"
                                    "Type=Application\n"
                                    "Name=Vantorel\n"
                                    "Exec=\"/opt/Vantorel/vantorel\"\n"
                                    "Terminal=false\n"
                                    "X-GNOME-Autostart-enabled=true\n";
        QCOMPARE(readFile(m_entryPath), expected);

        awaitTask(launch.enable());  // twice: still the one entry
        // Hidden files are listed too, so any other file left beside the entry would show up here.
        QCOMPARE(QDir(m_config + QStringLiteral("/autostart")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("vantorel.desktop")});
        QCOMPARE(readFile(m_entryPath), expected);

        awaitTask(launch.disable());
        QVERIFY(!QFile::exists(m_entryPath));
        QVERIFY(!awaitTask(launch.isEnabled()));
    }

    void entryForAnotherExecutableIsNotEnabled()
    {
        LaunchAtLogin launch;
        launch.setup(QStringLiteral("Vantorel"), QStringLiteral("/new/place/vantorel"), QStringLiteral("vantorel"));
        QVERIFY(QDir().mkpath(m_config + QStringLiteral("/autostart")));
        // A hand-written entry for an older path, with no Name line.
        QVERIFY(writeFile(m_entryPath, "[Desktop Entry]\nType=Application\nExec=\"/old/place/vantorel\"\n"));
        QVERIFY(!awaitTask(launch.isEnabled()));
        awaitTask(launch.enable());
        QVERIFY(awaitTask(launch.isEnabled()));
        QVERIFY(readFile(m_entryPath).contains("Exec=\"/new/place/vantorel\"\n"));
    }

    void execValueQuotesAndEscapes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        // Each expected value is C++ source text. In the "double quote" row, each '"' gets one
        // backslash from the quoting and that backslash is then doubled by the string escapes, so
        // the file holds \\" for it.
        QTest::newRow("plain") << "/usr/bin/vantorel"
                               << "\"/usr/bin/vantorel\"";
        QTest::newRow("spaces") << "/home/a b/My Apps/vantorel"
                                << "\"/home/a b/My Apps/vantorel\"";
        QTest::newRow("double quote") << "/x/say \"hi\"/v"
                                      << "\"/x/say \\\\\"hi\\\\\"/v\"";
        QTest::newRow("single quote") << "/x/it's/v"
                                      << "\"/x/it's/v\"";
        QTest::newRow("dollar and backtick") << "/x/$HOME/`id`/v"
                                             << "\"/x/\\\\$HOME/\\\\`id\\\\`/v\"";
        QTest::newRow("backslash") << "/x/a\\b/v"
                                   << "\"/x/a\\\\\\\\b/v\"";
        // '%' is only doubled and gets no backslash.
        QTest::newRow("percent") << "/x/100%/v"
                                 << "\"/x/100%%/v\"";
        // Newline and tab are not quoted characters; they get only the string escapes \n and \t.
        QTest::newRow("newline and tab") << "/x/a\nb\tc/v"
                                         << "\"/x/a\\nb\\tc/v\"";
        QTest::newRow("non-ASCII") << "/x/Ünïcødé/v"
                                   << "\"/x/Ünïcødé/v\"";
    }

    void execValueQuotesAndEscapes()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(XdgAutostartBackend::execValue(path), exec);
    }

    // A launcher that follows the Desktop Entry rules starts the right program.
    void entryStartsTheProgramAtAnAwkwardPath()
    {
        // Skipped where gio is not installed.
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        if (gio.isEmpty())
            QSKIP("gio (libglib2.0-bin) is not installed");
        // (No "%": GLib looks for the program before it turns "%%" back into "%".)
        const QString folder = m_home.filePath(QStringLiteral("My \"Apps\" $HOME `x` a\\b it's"));
        QVERIFY(QDir().mkpath(folder));
        const QString program = folder + QStringLiteral("/run me");
        const QString marker = m_home.filePath(QStringLiteral("started"));
        // The script prints $0, the path it was started by. arg fills in only %1, leaving printf's
        // %s alone.
        QVERIFY(writeFile(program, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$0\" > '%1'\n").arg(marker).toUtf8()));
        // Owner-only permissions with execute, so the launcher can run the script.
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        LaunchAtLogin launch;
        launch.setup(QStringLiteral("Vantorel"), program, QStringLiteral("vantorel"));
        awaitTask(launch.enable());

        // gio may return before the script has written anything, hence the QTRY waits.
        QProcess::execute(gio, {QStringLiteral("launch"), m_entryPath});
        QTRY_VERIFY(QFile::exists(marker));
        // printf adds the trailing newline.
        QTRY_COMPARE(readFile(marker), program.toUtf8() + '\n');
    }

    void setupRejectsBadInput_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("package");
        // A piece of text that the thrown error must contain.
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << ""
                                 << "/a/v"
                                 << "vantorel"
                                 << "name";
        QTest::newRow("relative path") << "Vantorel"
                                       << "bin/v"
                                       << "vantorel"
                                       << "full path";
        QTest::newRow("no path") << "Vantorel"
                                 << ""
                                 << "vantorel"
                                 << "full path";
        QTest::newRow("package with slash") << "Vantorel"
                                            << "/a/v"
                                            << "../evil"
                                            << "package name";
        // Caught by the first-character rule, not by the '/' check.
        QTest::newRow("package dot-dot") << "Vantorel"
                                         << "/a/v"
                                         << ".."
                                         << "package name";
        QTest::newRow("empty package") << "Vantorel"
                                       << "/a/v"
                                       << ""
                                       << "package name";
        QTest::newRow("package with space") << "Vantorel"
                                            << "/a/v"
                                            << "a b"
                                            << "package name";
    }

    void setupRejectsBadInput()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(QString, package);
        QFETCH(QString, message);
        LaunchAtLogin launch;
        try {
            launch.setup(name, path, package);
            QFAIL("setup accepted bad input");
        } catch (const Exception &e) {
            // A substring match, so the tail of the message can change freely.
            QVERIFY2(e.toString().contains(message), qPrintable(e.toString()));
        }
        // A failed setup must leave the object unusable, not half set up.
        QVERIFY(!launch.isSetUp());
        QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(launch.enable()));
    }

    void notSetUpIsABadState()
    {
        LaunchAtLogin launch;
        QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(launch.isEnabled()));
        QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(launch.enable()));
        QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(launch.disable()));
        // Calls made before setup must touch no files.
        QVERIFY(!QFile::exists(m_entryPath));
    }

    // The entry is the user's only; the autostart folder is made private only when it is made here.
    void entryIsPrivate_data()
    {
        // Modes are octal ints; -1 leaves the folder to be made by enable.
        QTest::addColumn<int>("folderBefore");  // -1: missing
        QTest::addColumn<int>("folderAfter");
        QTest::newRow("no autostart folder yet") << -1 << 0700;
        QTest::newRow("the desktop's folder") << 0755 << 0755;
    }
    void entryIsPrivate()
    {
        QFETCH(int, folderBefore);
        const QString folder = m_config + QStringLiteral("/autostart");
        if (folderBefore >= 0) {
            QVERIFY(QDir().mkpath(folder));
            // chmod ignores the umask, so the folder gets exactly this mode.
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(folderBefore)) == 0);
        }
        LaunchAtLogin launch;
        launch.setup(QStringLiteral("Vantorel"), QStringLiteral("/a/v"), QStringLiteral("vantorel"));
        awaitTask(launch.enable());
        // QTEST compares against the "folderAfter" column by name.
        QTEST(fileMode(folder), "folderAfter");
        // The entry is 0600 whatever the folder was.
        QCOMPARE(fileMode(m_entryPath), 0600);
    }

    void unwritableFolderIsAnError()
    {
        QVERIFY(QDir().mkpath(m_config));
        // A plain file where the folder should be, so the folder cannot be made.
        QVERIFY(writeFile(m_config + QStringLiteral("/autostart"), "a file, not a folder"));
        LaunchAtLogin launch;
        launch.setup(QStringLiteral("Vantorel"), QStringLiteral("/a/v"), QStringLiteral("vantorel"));
        try {
            awaitTask(launch.enable());
            QFAIL("enable succeeded");
        } catch (const Exception &e) {
            QVERIFY2(e.toString().contains(QStringLiteral("autostart")), qPrintable(e.toString()));
        }
        // The entry path now lies under a file, so it does not exist and reads as disabled.
        QVERIFY(!awaitTask(launch.isEnabled()));
    }

private:
    QTemporaryDir m_home;
    QString m_config;
    QString m_entryPath;
};

QTEST_GUILESS_MAIN(LaunchAtLoginTest)
#include "launch_at_login_test.moc"

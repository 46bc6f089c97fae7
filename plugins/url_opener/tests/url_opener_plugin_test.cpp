/*
 * Drives the url_opener plug-in end to end through the app side of its channel, against a shared
 * TestDesktop whose handler set each test installs. initTestCase writes an installer file into the
 * private temporary folder. Each test then calls openUrl and canOpenUrl through call() and checks
 * the reply together with what the desktop records as opened or refused. init clears those
 * records, so every test function and data row sees only its own launches. The cases cover each
 * accepted kind of target, a long-running program, rejected input, the archive-viewer rule for
 * packages and an unknown method.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <optional>

#include "engine/method_channel.h"
#include "temp_dir/private_temp_dir.h"
#include "support/test_desktop.h"

#undef signals
#include <gio/gio.h>
#define signals Q_SIGNALS

using Handlers = TestDesktop::Handlers;

class UrlOpenerPluginTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // First use of the shared TestDesktop, before any test calls through it.
        TestDesktop::instance();
        // The installer's place: the private temporary folder under the private cache folder.
        m_installer = QDir(privateTempDir()).filePath(QStringLiteral("vantorel.deb"));
        QFile file(m_installer);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A fixed header followed by 4096 filler bytes. The file has to exist as a regular file
        // owned by the user to pass the plug-in's private-cache check.
        file.write(QByteArray("!<arch>\ndebian-binary   ") + QByteArray(4096, 'M'));
    }
    // Runs before every test function and every data row, so opened() and refused() reflect only
    // the current row.
    void init() { TestDesktop::instance().clearRecords(); }

    // Each kind of target, with each kind of desktop: the answer and what the program was given.
    void opensThroughTheDesktopsDefaultProgram_data()
    {
        // The Handlers value is stored as an int so that it fits a test column.
        QTest::addColumn<int>("handlers");
        QTest::addColumn<QString>("target");  // "" = the installer file
        QTest::addColumn<QString>("code");    // "" = opened
        // Targets include an upper-case scheme and a mailto with an encoded query, to check that
        // schemes match regardless of case and that addresses reach the program fully encoded.
        for (const char *target :
             {"https://www.youtube.com/watch?v=abc-_1", "http://127.0.0.1:8080/watch?video=a%20b",
              "HTTPS://example.test/", "mailto:support@example.test?subject=Vantorel%20%E2%80%94%20Support", ""}) {
            // Row names use the first 24 characters of the target, or "installer" for the empty
            // entry.
            const QString name = *target ? QString::fromLatin1(target).left(24) : QStringLiteral("installer");
            // Each target gets three rows: no program gives no-handler, a failing program gives
            // cannot-open, and a recording program succeeds.
            QTest::newRow(qPrintable("no program: " + name)) << int(Handlers::none) << target << "no-handler";
            QTest::newRow(qPrintable("failing program: " + name)) << int(Handlers::failing) << target << "cannot-open";
            QTest::newRow(qPrintable("program: " + name)) << int(Handlers::recording) << target << "";
        }
    }
    void opensThroughTheDesktopsDefaultProgram()
    {
        QFETCH(int, handlers);
        QFETCH(QString, target);
        QFETCH(QString, code);
        TestDesktop &desktop = TestDesktop::instance();
        desktop.install(Handlers(handlers));
        // The installer is sent as a fully encoded file URL, the form a caller would use.
        const QString address =
            target.isEmpty() ? QUrl::fromLocalFile(m_installer).toString(QUrl::FullyEncoded) : target;
        // What the program is given: the address as it is, the file as its path.
        const QString given =
            target.isEmpty() ? m_installer : QUrl(target, QUrl::StrictMode).toString(QUrl::FullyEncoded);

        const engine::MethodReply reply = call("openUrl", QVariantMap{{"url", address}});
        if (code.isEmpty()) {
            QVERIFY2(reply.ok, qPrintable(reply.errorMessage));
            QCOMPARE(reply.value, QVariant(true));
            // Exactly one target was handed over, in the form computed in given.
            QCOMPARE(desktop.opened(), QStringList{given});
        } else {
            QVERIFY(!reply.ok);
            QCOMPARE(reply.errorCode, code);
            // The message names the target (an address without its query).
            const QString named = target.isEmpty()
                                      ? m_installer
                                      : QUrl(target, QUrl::StrictMode)
                                            .toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
            QVERIFY2(reply.errorMessage.contains(named), qPrintable(reply.errorMessage));
            QVERIFY(desktop.opened().isEmpty());
            // Only a failing program was actually launched with the target; with no program
            // nothing was started, so refused() stays empty.
            QCOMPARE(desktop.refused(), handlers == int(Handlers::failing) ? QStringList{given} : QStringList());
        }

        // canOpenUrl reports true for any installed program, even one that fails when run, because
        // it only checks registration.
        const engine::MethodReply can = call("canOpenUrl", QVariantMap{{"url", address}});
        QVERIFY(can.ok);
        QCOMPARE(can.value, QVariant(handlers != int(Handlers::none)));
    }

    // A program that runs on (a browser that stays open, an installer) has taken the address once
    // it has run for a while without failing; the answer does not wait for its end.
    void lastingProgramHasTakenIt()
    {
        TestDesktop &desktop = TestDesktop::instance();
        desktop.install(Handlers::lasting);
        QElapsedTimer clock;
        clock.start();
        const engine::MethodReply reply = call("openUrl", QVariantMap{{"url", "https://example.test/page"}});
        QVERIFY2(reply.ok, qPrintable(reply.errorMessage));
        // The window is centred on kSettleTime (2000 ms). At least 1500 ms shows the answer waited
        // for the settle timer, and under 4500 ms shows it did not wait for the program to end.
        QVERIFY2(clock.elapsed() >= 1500 && clock.elapsed() < 4500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(desktop.opened(), QStringList{"https://example.test/page"});
    }

    void refusesOtherInput_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("code");
        // The fixtures are built inside the data function, because each row needs a real
        // file-system object when it runs.
        const QString temp = privateTempDir();
        // A file beside the installer that is a link to a file elsewhere.
        QFile::remove(QDir(temp).filePath("link.exe"));
        // A link inside the private folder pointing outside it; the plug-in's lstat sees a link,
        // not a regular file.
        QFile::link(QStringLiteral("/etc/hostname"), QDir(temp).filePath("link.exe"));
        // A file under the cache folder, but in a folder others may enter.
        const QString open = QDir::cleanPath(QDir(temp).filePath("../shared"));
        // A sibling of the private temporary folder, so it is still under the cache folder.
        QDir().mkpath(open);
        // Mode 0700 plus read and enter rights for others gives 0705, which fails the folder-mode
        // check.
        QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                        | QFile::ExeOther);
        QFile shared(QDir(open).filePath("setup.exe"));
        shared.open(QIODevice::WriteOnly);
        // A private folder outside the cache folder.
        QTemporaryDir elsewhere;
        // Auto-removal is off, so the folder still exists when the rows run after this function
        // has returned.
        elsewhere.setAutoRemove(false);
        QFile outside(elsewhere.filePath("setup.exe"));
        outside.open(QIODevice::WriteOnly);
        const auto url = [](const QString &path) {
            return QVariant(QVariantMap{{"url", QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)}});
        };

        QTest::newRow("system file") << url("/etc/passwd") << "invalid-url";
        QTest::newRow("folder") << url(temp) << "invalid-url";
        QTest::newRow("missing file") << url(QDir(temp).filePath("none.exe")) << "invalid-url";
        QTest::newRow("link to elsewhere") << url(QDir(temp).filePath("link.exe")) << "invalid-url";
        QTest::newRow("folder others enter") << url(shared.fileName()) << "invalid-url";
        QTest::newRow("private folder elsewhere") << url(outside.fileName()) << "invalid-url";
        // A file URL with a host is refused even though the path exists.
        QTest::newRow("file with host") << QVariant(QVariantMap{{"url", "file://example.test/etc/passwd"}})
                                        << "invalid-url";
        QTest::newRow("javascript") << QVariant(QVariantMap{{"url", "javascript:alert(1)"}}) << "invalid-url";
        QTest::newRow("ftp") << QVariant(QVariantMap{{"url", "ftp://example.test/x"}}) << "invalid-url";
        // This text has no scheme, so it matches none of the web, mail or file cases.
        QTest::newRow("relative") << QVariant(QVariantMap{{"url", "/watch?v=1"}}) << "invalid-url";
        QTest::newRow("no host") << QVariant(QVariantMap{{"url", "https://"}}) << "invalid-url";
        QTest::newRow("empty mailto") << QVariant(QVariantMap{{"url", "mailto:"}}) << "invalid-url";
        QTest::newRow("empty") << QVariant(QVariantMap{{"url", ""}}) << "invalid-url";
        QTest::newRow("bad characters") << QVariant(QVariantMap{{"url", "https://exa mple.test/"}}) << "invalid-url";
        QTest::newRow("option-like") << QVariant(QVariantMap{{"url", "--help"}}) << "invalid-url";
        // A number for url, a bare string instead of a map, and no arguments at all fail the type
        // check. They give bad-arguments rather than invalid-url.
        QTest::newRow("url a number") << QVariant(QVariantMap{{"url", 5}}) << "bad-arguments";
        QTest::newRow("no map") << QVariant(QString("https://example.test/")) << "bad-arguments";
        QTest::newRow("nothing") << QVariant() << "bad-arguments";
    }
    void refusesOtherInput()
    {
        QFETCH(QVariant, arguments);
        QFETCH(QString, code);
        // A recording program is installed so that any accepted input would show in opened(); the
        // last check proves nothing got through.
        TestDesktop::instance().install(Handlers::recording);
        // Both methods go through readUrl, so each must refuse the same way.
        for (const char *method : {"openUrl", "canOpenUrl"}) {
            const engine::MethodReply reply = call(method, arguments);
            QVERIFY(!reply.ok);
            QCOMPARE(reply.errorCode, code);
            QVERIFY(!reply.errorMessage.isEmpty());
        }
        QVERIFY(TestDesktop::instance().opened().isEmpty());
    }

    // A package goes to a program that installs it, never to one that would only show what it
    // holds (an archive manager); with only such a program, the desktop has none for it.
    void packageSkipsArchiveManagers_data()
    {
        QTest::addColumn<QStringList>("programs");  // registered for the type, the default first
        QTest::addColumn<bool>("installed");
        QTest::newRow("only an archive manager") << QStringList{"viewer"} << false;
        QTest::newRow("an archive manager first, then an installer") << QStringList{"viewer", "installer"} << true;
        QTest::newRow("an installer") << QStringList{"installer"} << true;
    }
    void packageSkipsArchiveManagers()
    {
        QFETCH(QStringList, programs);
        QFETCH(bool, installed);
        TestDesktop &desktop = TestDesktop::instance();
        // Starts from the set that gives no-handler for the installer, so only the entries written
        // below are registered for its type.
        desktop.install(Handlers::none);
        const QString package = m_installer;
        const QString type = desktop.installerContentType();

        // The archive manager is the refusing stand-in, so a file given to it shows in refused().
        const QDir applications(QDir(desktop.root()).filePath(QStringLiteral("data/applications")));
        // Only the viewer entry carries the Archiving and Compression categories. A file given to
        // the viewer shows in refused(), and one given to the installer shows in opened().
        const QMap<QString, QString> entries{
            {"viewer",
             "Name=Archive manager\nExec=vantorel-test-refuse %f\nCategories=GTK;Utility;Archiving;Compression;\n"},
            {"installer", "Name=Package installer\nExec=vantorel-test-open %f\nCategories=System;PackageManager;\n"},
        };
        // The index line lists the entries in the order given, default first: the type, '=', then
        // each desktop file name followed by ';'.
        QString cache = QStringLiteral("[MIME Cache]\n") + type + QLatin1Char('=');
        for (const QString &program : programs) {
            QFile entry(applications.filePath("vantorel-test-" + program + ".desktop"));
            QVERIFY(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
            entry.write(
                ("[Desktop Entry]\nType=Application\nNoDisplay=true\nMimeType=" + type + ";\n" + entries.value(program))
                    .toUtf8());
            cache += "vantorel-test-" + program + ".desktop;";
        }
        QFile index(applications.filePath(QStringLiteral("mimeinfo.cache")));
        QVERIFY(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
        index.write((cache + QLatin1Char('\n')).toUtf8());
        index.close();
        // GIO picks up the new files asynchronously. Waiting until it lists as many programs as
        // were written keeps the call from racing that refresh.
        QVERIFY(QTest::qWaitFor(
            [&] {
                GList *all = g_app_info_get_recommended_for_type(type.toUtf8().constData());
                const int seen = int(g_list_length(all));
                g_list_free_full(all, g_object_unref);
                return seen == programs.size();
            },
            10000));

        const QString address = QUrl::fromLocalFile(package).toString(QUrl::FullyEncoded);
        const engine::MethodReply reply = call("openUrl", QVariantMap{{"url", address}});
        QCOMPARE(reply.ok, installed);
        QCOMPARE(desktop.opened(), installed ? QStringList{package} : QStringList());
        // An empty refused() proves the viewer was passed over, not launched.
        QVERIFY(desktop.refused().isEmpty());
        if (!installed) {
            QCOMPARE(reply.errorCode, QStringLiteral("no-handler"));
            QVERIFY2(reply.errorMessage.contains(package) && reply.errorMessage.contains("only shows archives"),
                     qPrintable(reply.errorMessage));
        }
        // canOpenUrl applies the same archive-viewer rule, so it agrees with the openUrl answer.
        QCOMPARE(call("canOpenUrl", QVariantMap{{"url", address}}).value, QVariant(installed));

        // The entries are removed and the no-program set reinstalled, so later rows and tests
        // start without these registrations.
        for (const QString &program : programs)
            QFile::remove(applications.filePath("vantorel-test-" + program + ".desktop"));
        desktop.install(Handlers::none);
    }

    void unknownMethod()
    {
        // The method name is unknown to the plug-in, which answers not-implemented whatever the
        // arguments.
        const engine::MethodReply reply = call("launch", QVariantMap{{"url", "https://example.test/"}});
        QCOMPARE(reply.errorCode, QStringLiteral("not-implemented"));
    }

private:
    // Opens a fresh app-side channel per call on the TestDesktop messenger.
    static engine::MethodReply call(const char *method, const QVariant &arguments)
    {
        engine::MethodChannel channel(TestDesktop::instance().messenger(), "vantorel/url_opener",
                                      engine::ChannelSide::app);
        std::optional<engine::MethodReply> reply;
        channel.invokeMethod(QString::fromLatin1(method), arguments, [&](const engine::MethodReply &r) { reply = r; });
        // Waits up to 10 s while the event loop runs; on timeout a default-constructed reply is
        // returned.
        if (!QTest::qWaitFor([&] { return reply.has_value(); }, 10000))
            return {};
        return *reply;
    }

    // Path of the installer file, set once in initTestCase and reused by every test.
    QString m_installer;
};

// Starts without a GUI application object; the tests need only an event loop.
QTEST_GUILESS_MAIN(UrlOpenerPluginTest)
#include "url_opener_plugin_test.moc"

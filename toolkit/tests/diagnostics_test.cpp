// Diagnostics as a user sees them: a child process writes lines in two categories under the
// QT_LOGGING_RULES (and QT_MESSAGE_PATTERN) a case sets, and its standard error must be exactly
// the lines those rules let through, byte for byte.

#include "diagnostics/diagnostics.h"
#include "errors/exception.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Set only in the child's environment; main checks it to run childMain instead of the tests, so
// the test binary relaunches itself as the writer.
constexpr const char *kChildVariable = "VANTOREL_DIAGNOSTICS_CHILD";

// The lines a child writes, in this order.
const QString kSyncInfo = QStringLiteral("AlertSyncService: the stored cursor is unusable, starting from now: ");
const QString kSyncDebug = QStringLiteral("AlertSyncService: a poll read 2 alerts");
const QString kTrayInfo = QStringLiteral("WindowsTray: using icon /opt/vantorel/data/app_icon.ico (exists: false)");
const QString kTrayDebug = QStringLiteral("WindowsTray: menu with start on boot on, minimise to tray off");
const QString kTrayError = QStringLiteral("WindowsTray: initSystemTray failed: ");
// The non-ASCII characters check that standard error carries UTF-8, since the expected bytes are
// the joined lines encoded with toUtf8.
const QString kErrorText = QStringLiteral("no tray host — «Ünïcode» kept");

int childMain(int argc, char **argv)
{
    // Made before any line is written so the QT_LOGGING_RULES and QT_MESSAGE_PATTERN the parent
    // set apply to every line.
    QCoreApplication app(argc, argv);  // reads the logging rules, as the application does
    // logError appends the error's errorText to the message and writes at warning level: the
    // pattern row prints "warning" for it, and info=false keeps it.
    diagnostics::logError(lcSync(), kSyncInfo,
                          TypeError(QStringLiteral("setting 'vtrl_alert_cursor' is not a number")));
    diagnostics::debug(lcSync(), kSyncDebug);
    diagnostics::log(lcTray(), kTrayInfo);
    diagnostics::debug(lcTray(), kTrayDebug);
    diagnostics::logError(lcTray(), kTrayError, StateError(kErrorText));
    return 0;
}

// Rebuilds the child's first line through errorText, so the expected output follows that
// function's format instead of restating it.
QString syncInfoLine()
{
    return kSyncInfo + errorText(TypeError(QStringLiteral("setting 'vtrl_alert_cursor' is not a number")));
}
QString trayErrorLine() { return kTrayError + errorText(StateError(kErrorText)); }

}  // namespace

class DiagnosticsTest : public QObject {
    Q_OBJECT

private slots:
    void rulesChooseTheLines_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("expected");

        const QString syncInfo = syncInfoLine();
        const QString trayError = trayErrorLine();
        // Without rules the debug lines are filtered out while info and warnings pass;
        // vantorel.sync and vantorel.tray are the category names the rules match.
        QTest::newRow("no rules: info and warnings, no debug")
            << QString() << QString() << QStringList{syncInfo, kTrayInfo, trayError};
        QTest::newRow("one category's debug") << QStringLiteral("vantorel.sync.debug=true") << QString()
                                              << QStringList{syncInfo, kSyncDebug, kTrayInfo, trayError};
        QTest::newRow("the other category's debug") << QStringLiteral("vantorel.tray.debug=true") << QString()
                                                    << QStringList{syncInfo, kTrayInfo, kTrayDebug, trayError};
        QTest::newRow("every category's debug") << QStringLiteral("vantorel.*.debug=true") << QString()
                                                << QStringList{syncInfo, kSyncDebug, kTrayInfo, kTrayDebug, trayError};
        // Turning a whole category off drops every level in it, warnings included.
        QTest::newRow("one category off")
            << QStringLiteral("vantorel.sync=false") << QString() << QStringList{kTrayInfo, trayError};
        QTest::newRow("info off, warnings stay")
            << QStringLiteral("vantorel.*.info=false") << QString() << QStringList{syncInfo, trayError};
        // Rules apply in order and a later one wins: everything off, then tray debug back on,
        // leaves only that one line.
        QTest::newRow("several rules") << QStringLiteral("vantorel.*=false;vantorel.tray.debug=true") << QString()
                                       << QStringList{kTrayDebug};
        QTest::newRow("the user's message pattern")
            << QStringLiteral("vantorel.sync.debug=true") << QStringLiteral("%{category} %{type}: %{message}")
            << QStringList{u"vantorel.sync warning: "_s + syncInfo, u"vantorel.sync debug: "_s + kSyncDebug,
                           u"vantorel.tray info: "_s + kTrayInfo, u"vantorel.tray warning: "_s + trayError};
    }

    void rulesChooseTheLines()
    {
        QFETCH(QString, rules);
        QFETCH(QString, pattern);
        QFETCH(QStringList, expected);

        // A profile of its own: no qtlogging.ini of the test's or the machine's adds rules.
        QTemporaryDir profile;
        QVERIFY(profile.isValid());
        // Starts from the parent's environment but removes the three Qt logging variables, so only
        // this row's rules and pattern reach the child.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_LOGGING_RULES", "QT_MESSAGE_PATTERN", "QT_LOGGING_CONF"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), profile.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), profile.filePath(QStringLiteral("config-dirs")));
        env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        if (!rules.isEmpty())
            env.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
        if (!pattern.isEmpty())
            env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), pattern);

        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        // Waits up to 30 seconds; a child that crashes or exits non-zero fails the row before any
        // output is compared.
        QVERIFY(child.waitForFinished(30'000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        // Nothing may reach standard output; each expected line ends in a newline, the last one
        // included, and the whole stream must match exactly.
        QCOMPARE(child.readAllStandardOutput(), QByteArray());
        const QByteArray expectedBytes = (expected.join(u'\n') + u'\n').toUtf8();
        QCOMPARE(child.readAllStandardError(), expectedBytes);
    }
};

int main(int argc, char **argv)
{
    // Checked before the test's QCoreApplication exists, so the child builds its own application
    // in childMain and runs no test slots.
    if (std::getenv(kChildVariable))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    DiagnosticsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "diagnostics_test.moc"

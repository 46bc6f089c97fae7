// Runs the real host program against the test application library and reads back what the
// application saw.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The outcome of one run of the host: exit state, both output streams, and the files the test
// application wrote while it ran.
struct Run {
    // Stays -1 when the process crashed or was killed, so it can never match an expected 0 or 1.
    int exitCode = -1;
    bool finished = false;
    QByteArray out;
    QByteArray err;
    QJsonObject report;
    // Separates "no report file was written" from a report that parsed to an empty object.
    bool hasReport = false;
    // The contents of the first-frame file, trimmed; windowAndStartUp expects a positive integer
    // here.
    QByteArray firstFrame;
};

// The host binary inside a named test bundle under LINUX_RUNNER_TEST_BUNDLES, e.g. "good" gives
// <dir>/good/vantorel.
QString host(const QString &bundle)
{
    return qEnvironmentVariable("LINUX_RUNNER_TEST_BUNDLES") + QLatin1Char('/') + bundle + QStringLiteral("/vantorel");
}

// Starts the host in a fresh temporary folder, tells the test application its mode and where to
// write its report and first-frame file, waits up to 20 s, and collects everything; the folder and
// its files are gone once this returns.
Run run(const QString &program, const QStringList &arguments, const QString &mode,
        const QStringList &extraEnvironment = {})
{
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VANTOREL_TEST_MODE", mode);
    env.insert("VANTOREL_TEST_REPORT", dir.filePath("report.json"));
    env.insert("VANTOREL_FIRST_FRAME_FILE", dir.filePath("first_frame"));
    // Unset so Qt picks the platform from the real display that initTestCase insists on.
    env.remove("QT_QPA_PLATFORM");
    for (const QString &entry : extraEnvironment)
        env.insert(entry.section('=', 0, 0), entry.section('=', 1));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    Run result;
    result.finished = process.waitForFinished(20000);
    // On timeout the process is killed and reaped so the pipes and files can still be read.
    if (!result.finished)
        process.kill(), process.waitForFinished();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    QFile report(dir.filePath("report.json"));
    // The report exists only if the application's entry point was reached and wrote it.
    if (report.open(QIODevice::ReadOnly)) {
        result.hasReport = true;
        result.report = QJsonDocument::fromJson(report.readAll()).object();
    }
    QFile frame(dir.filePath("first_frame"));
    if (frame.open(QIODevice::ReadOnly))
        result.firstFrame = frame.readAll().trimmed();
    return result;
}

// The desktop settings portal, answering "color-scheme" with the value it holds.
class FakeSettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // The portal's color-scheme value: 1 is what the test expects to show as a dark title bar, and
    // 2, sent later, as light.
    uint colorScheme = 1;

public Q_SLOTS:
    Q_SCRIPTABLE QDBusVariant Read(const QString &group, const QString &key)
    {
        if (group == "org.freedesktop.appearance" && key == "color-scheme")
            return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
        // Any other group or key answers with an empty string rather than an error.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
    }
};

// Asks xprop for the window's _GTK_THEME_VARIANT line; when the property is absent the test
// expects the output to contain "not found".
QString gtkThemeVariant(const QString &windowId)
{
    QProcess xprop;
    xprop.start("xprop", {"-id", windowId, "_GTK_THEME_VARIANT"});
    xprop.waitForFinished(5000);
    return QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
}

// Geometry as [x, y, width, height], the form the report uses.
QJsonArray rect(int x, int y, int w, int h) { return {x, y, w, h}; }

}  // namespace

class HostTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void refusesBrokenApplication_data();
    void refusesBrokenApplication();
    void argumentsArriveInOrder_data();
    void argumentsArriveInOrder();
    void invalidUtf8ArgumentIsEmpty();
    void windowAndStartUp();
    void logicalGeometryWhenScaled();
    void hidingDoesNotQuit();
    void softwareDrawingWhenAskedFor_data();
    void softwareDrawingWhenAskedFor();
    void darkTitleBarFollowsThePortal();
    void aSecondStartHandsOn_data();
    void aSecondStartHandsOn();
};

void HostTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        QSKIP("needs a display (run under xvfb-run)");
    // The "good" bundle must exist for every other test, so its absence fails here instead of in
    // each test.
    QVERIFY(QFileInfo(host("good")).isExecutable());
}

void HostTest::refusesBrokenApplication_data()
{
    QTest::addColumn<QString>("bundle");
    QTest::newRow("no app.so") << "missing";
    QTest::newRow("not a library") << "not_library";
    QTest::newRow("no entry point") << "no_entry";
}

// Each broken bundle must make the host end with 1 before anything is drawn or entered, print
// nothing on stdout, and explain itself on stderr.
void HostTest::refusesBrokenApplication()
{
    QFETCH(QString, bundle);
    const Run r = run(host(bundle), {}, "full");
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 1);
    QVERIFY(!r.hasReport);
    QVERIFY(r.firstFrame.isEmpty());  // nothing was ever drawn
    QCOMPARE(r.out, QByteArray());
    QVERIFY2(r.err.contains("ViewController:"), r.err.constData());
}

void HostTest::argumentsArriveInOrder_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("none") << QStringList{};
    // Empty strings and "-platform offscreen" are included because the expected list holds them
    // too: the host must pass Qt-looking options on to the application rather than consume them.
    QTest::newRow("several") << QStringList{
        "one", "", QString::fromUtf8("ünïcödé 日本"), "--flag=x", "-platform", "offscreen", "with space", ""};
}

void HostTest::argumentsArriveInOrder()
{
    QFETCH(QStringList, arguments);
    // The application closes the window before it was ever shown; the host then ends.
    const Run r = run(host("good"), arguments, "args");
    QVERIFY2(r.finished, r.err.constData());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray());
    QVERIFY(r.hasReport);
    QCOMPARE(r.report["arguments"].toArray(), QJsonArray::fromStringList(arguments));
    // The default of true makes a missing key fail the comparison instead of passing as false.
    QCOMPARE(r.report["visibleAtEntry"].toBool(true), false);
}

void HostTest::invalidUtf8ArgumentIsEmpty()
{
    // The shell builds an argument that is not valid UTF-8 and passes it between "a" and "b"; $0
    // is the host path, and exec replaces the shell so the exit code and report are the host's
    // own.
    const Run r = run("/bin/sh", {"-c", "exec \"$0\" a \"$(printf '\\377')\" b", host("good")}, "args");
    QVERIFY2(r.finished, r.err.constData());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.report["arguments"].toArray(), (QJsonArray{"a", "", "b"}));
}

void HostTest::windowAndStartUp()
{
    const Run r = run(host("good"), {}, "full");
    QVERIFY2(r.finished, r.err.constData());
    QCOMPARE(r.exitCode, 0);  // the application closed its window
    QCOMPARE(r.out, QByteArray());
    const QJsonObject &report = r.report;
    QVERIFY2(report["entered"].toBool(), QJsonDocument(report).toJson().constData());
    QVERIFY(report["isCurrent"].toBool());

    QCOMPARE(report["title"].toString(), QStringLiteral("Vantorel"));
    // Geometry at entry and when shown are both checked, so the window must not move or resize on
    // showing.
    QCOMPARE(report["geometry"].toArray(), rect(10, 10, 1280, 720));
    QCOMPARE(report["geometryWhenShown"].toArray(), rect(10, 10, 1280, 720));
    QCOMPARE(report["framePosition"].toArray(), (QJsonArray{10, 10}));

    // Hidden until the application's content made a frame, shown after.
    QCOMPARE(report["visibleAtEntry"].toBool(true), false);
    QCOMPARE(report["visibleBeforeRoot"].toBool(true), false);
    QVERIFY(report["shown"].toBool());
    QVERIFY(report["rootSetBeforeShown"].toBool());
    QVERIFY(report["frameSwapped"].toBool());
    QVERIFY(report["visibleAtFrame"].toBool());
    bool isNumber = false;
    // Both the conversion flag and the value are checked, so a non-numeric or zero frame file
    // fails.
    QVERIFY(r.firstFrame.toLongLong(&isNumber) > 0 && isNumber);

    // Order matters: QJsonArray comparison is element by element.
    QCOMPARE(report["plugins"].toArray(), (QJsonArray{"firebase_firestore", "firebase_auth", "firebase_core",
                                                      "screen_info", "tray", "url_opener", "window_control"}));
    QCOMPARE(report["versionBlock"].toObject()["ProductVersion"].toString(), QStringLiteral("1.0.5+13"));

    // Method channels from the application to the plug-ins of the host.
    const QJsonObject core = report["core"].toObject();
    QVERIFY(core["ok"].toBool());
    QCOMPARE(core["value"].toArray(), QJsonArray());
    // The three error codes cover a known plug-in without the method, an unknown channel, and
    // arguments of the wrong shape.
    QCOMPARE(report["firestore"].toObject()["errorCode"].toString(), QStringLiteral("not-implemented"));
    QCOMPARE(report["missing"].toObject()["errorCode"].toString(), QStringLiteral("channel-not-found"));
    QCOMPARE(report["badArguments"].toObject()["errorCode"].toString(), QStringLiteral("bad-arguments"));
}

void HostTest::logicalGeometryWhenScaled()
{
    // With a scale factor of 2 the device pixel ratio is 2, but the geometry must stay in logical
    // units, still 1280x720.
    const Run r = run(host("good"), {}, "args", {"QT_SCALE_FACTOR=2"});
    QVERIFY2(r.finished, r.err.constData());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.report["devicePixelRatio"].toDouble(), 2.0);
    QCOMPARE(r.report["geometry"].toArray(), rect(10, 10, 1280, 720));
}

void HostTest::softwareDrawingWhenAskedFor_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("software");
    QTest::newRow("software rasterising asked for") << QStringList{"LIBGL_ALWAYS_SOFTWARE=1"} << true;
    // Naming a graphics API overrides the software request, so the software flag must be false
    // even with LIBGL_ALWAYS_SOFTWARE set.
    QTest::newRow("graphics API named") << QStringList{"LIBGL_ALWAYS_SOFTWARE=1", "QSG_RHI_BACKEND=opengl"} << false;
}

// The choice is made before the window: the application finds it in place at its entry point.
void HostTest::softwareDrawingWhenAskedFor()
{
    QFETCH(QStringList, environment);
    QFETCH(bool, software);
    const Run r = run(host("good"), {}, "args", environment);
    QVERIFY2(r.hasReport, r.err.constData());
    // The default is the opposite of the expectation, so a missing key always fails.
    QCOMPARE(r.report["software"].toBool(!software), software);
}

void HostTest::hidingDoesNotQuit()
{
    // The application hides its shown window, opens and closes a second one, then closes the first.
    const Run r = run(host("good"), {}, "hide");
    QVERIFY2(r.finished, r.err.constData());
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.report["shown"].toBool());
    QVERIFY(r.report["aliveAfterHide"].toBool());
}

void HostTest::darkTitleBarFollowsThePortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        QSKIP("needs a D-Bus session");
    FakeSettingsPortal portal;
    const QString service = "org.freedesktop.portal.Desktop";
    const QString path = "/org/freedesktop/portal/desktop";
    // Taking the portal's well-known name means this process answers the host's Read calls; if
    // another owner holds it the test cannot stand in.
    if (!bus.registerService(service))
        QSKIP("another settings portal owns the name");
    QVERIFY(bus.registerObject(path, &portal, QDBusConnection::ExportScriptableSlots));

    QTemporaryDir dir;
    QProcess process;
    // Runs on every return, including the early return of a failed QVERIFY, so the host is not
    // left running and the bus name is released.
    const auto cleanup = qScopeGuard([&] {
        process.kill();
        process.waitForFinished(5000);
        bus.unregisterObject(path);
        bus.unregisterService(service);
    });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // "stay" keeps the application running so the window can be inspected.
    env.insert("VANTOREL_TEST_MODE", "stay");
    env.insert("VANTOREL_TEST_REPORT", dir.filePath("report.json"));
    env.remove("QT_QPA_PLATFORM");
    process.setProcessEnvironment(env);
    process.start(host("good"));
    // The report file appearing is the signal that the application is running and its window id is
    // known.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("report.json")), 10000);
    QFile reportFile(dir.filePath("report.json"));
    QVERIFY(reportFile.open(QIODevice::ReadOnly));
    const QString windowId = QJsonDocument::fromJson(reportFile.readAll()).object()["windowId"].toString();
    QVERIFY(!windowId.isEmpty());
    // With color-scheme 1 the window must get the dark theme variant.
    QTRY_COMPARE_WITH_TIMEOUT(gtkThemeVariant(windowId), QStringLiteral("_GTK_THEME_VARIANT(UTF8_STRING) = \"dark\""),
                              5000);

    // The desktop turns to light.
    QDBusMessage changed = QDBusMessage::createSignal(path, "org.freedesktop.portal.Settings", "SettingChanged");
    changed << "org.freedesktop.appearance"
            << "color-scheme" << QVariant::fromValue(QDBusVariant(uint(2)));
    // The host must react to the signal without restarting: the property is expected to disappear
    // from the same window.
    QVERIFY(bus.send(changed));
    QTRY_VERIFY_WITH_TIMEOUT(gtkThemeVariant(windowId).contains("not found"), 5000);
}

void HostTest::aSecondStartHandsOn_data()
{
    QTest::addColumn<bool>("sessionBus");
    QTest::newRow("on the session bus") << true;
    QTest::newRow("no session bus: the runtime folder's socket") << false;
}

// A second start while one runs asks it to show its window and ends with 0 before its
// application is entered; once the first has gone (even killed), a start runs again.
void HostTest::aSecondStartHandsOn()
{
    QFETCH(bool, sessionBus);
    QTemporaryDir dir;
    // A private runtime folder per run, owner-only like a real one, so no socket from another
    // session can interfere.
    QVERIFY(QDir(dir.path()).mkdir("runtime"));
    QVERIFY(QFile::setPermissions(dir.filePath("runtime"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QStringList environment{"XDG_RUNTIME_DIR=" + dir.filePath("runtime")};
    if (!sessionBus)
        environment << "DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir.filePath("no-bus");

    QProcess first;
    const auto cleanup = qScopeGuard([&] {
        first.kill();
        first.waitForFinished(5000);
    });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VANTOREL_TEST_MODE", "stay");
    env.insert("VANTOREL_TEST_REPORT", dir.filePath("first.json"));
    env.remove("QT_QPA_PLATFORM");
    for (const QString &entry : environment)
        env.insert(entry.section('=', 0, 0), entry.section('=', 1));
    first.setProcessEnvironment(env);
    first.start(host("good"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("first.json")), 10000);
    // The socket path the test expects in the runtime folder; it exists only in the no-bus case,
    // since on the bus the name is held instead.
    const QString socket = dir.filePath("runtime/app.tarvik.Vantorel.socket");
    QCOMPARE(QFileInfo::exists(socket), !sessionBus);

    // "stay" mode would keep the second process running and writing a report if it had entered its
    // application, so finishing with 0 and no report proves it handed on.
    const Run second = run(host("good"), {}, "stay", environment);
    QVERIFY2(second.finished, second.err.constData());
    QCOMPARE(second.exitCode, 0);
    QVERIFY2(!second.hasReport, "the second start entered its application");
    QCOMPARE(second.out, QByteArray());
    // The first instance must survive being asked to show its window.
    QCOMPARE(first.state(), QProcess::Running);

    // The first ends without clearing up; the next start is the session's instance.
    first.kill();
    QVERIFY(first.waitForFinished(5000));
    // A killed first instance may leave its socket file behind; the next start must still claim
    // the session and reach its application.
    const Run next = run(host("good"), {}, "args", environment);
    QVERIFY2(next.finished, next.err.constData());
    QCOMPARE(next.exitCode, 0);
    QVERIFY2(next.hasReport, next.err.constData());
}

QTEST_GUILESS_MAIN(HostTest)
#include "host_test.moc"

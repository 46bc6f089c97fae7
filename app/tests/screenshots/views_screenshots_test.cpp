// Screenshots of the sign-in screen (idle, in progress, failed) and of the update views over it
// (the banner's states, the test-build badge, the forced-update dialog) in the four theme modes
// at 1280 x 720 on a real window (Xvfb), saved as PNG files into $VANTOREL_SCREENSHOT_DIR.

#include "support/sign_in_peers.h"
#include "support/theme_modes.h"

#include "build_settings/build_settings.h"
#include "features/auth/login_screen.h"
#include "support/await.h"
#include "tarvik_about_footer_state.h"
#include "tarvik_theme.h"
#include "tarvik_theme_service.h"
#include "update_service.h"

#include <QCursor>
#include <QDir>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Vantorel_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Vantorel_UiPlugin)
Q_IMPORT_QML_PLUGIN(Tarvik_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Tarvik_UpdateCheckerPlugin)

Q_DECLARE_METATYPE(TarvikThemeMode)

using namespace Qt::StringLiterals;

namespace {
// The page the harness loads. open() sets it on the root before completing creation.
const QUrl loginPage(u"qrc:/qt/qml/Vantorel/Auth/LoginScreen.qml"_s);

// Records the sign-in address instead of opening a browser.
class Browser : public QObject {
    Q_OBJECT
public:
    // Each address handed to open, in order. The test clears it before a sign-in and reads the
    // state query item from the last entry.
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// Depth-first over the visual item tree (childItems, not QObject children), starting with item
// itself. An item that matches by name but not by type is passed over and its children are still
// searched. Returns nullptr when nothing matches.
template <typename T = QQuickItem>
T *findIn(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        if (auto *t = qobject_cast<T *>(item))
            return t;
    for (QQuickItem *child : item->childItems())
        if (T *t = findIn<T>(child, name))
            return t;
    return nullptr;
}
}  // namespace

class ViewsScreenshotsTest : public QObject {
    Q_OBJECT

    QDir outDir;
    // Receives the sign-in address once auth_test::browseWith is given it. It lives as long as the
    // test object, so it outlives each row's window.
    Browser browser;
    EngineDependencies dependencies;  // the footer's running version

    // One row's engine, window and harness root. A fresh one per row keeps no state between theme
    // modes.
    struct Window {
        QQmlEngine engine;
        std::unique_ptr<QQuickWindow> window;
        std::unique_ptr<QQuickItem> root;
        ~Window()
        {
            // Frees the root, then the window, before the engine member is destroyed, so the QML
            // objects go before the engine that made them.
            root.reset();
            window.reset();
        }
        // Searches from the window's content item, which holds the harness and everything under
        // it.
        QQuickItem *find(const QString &name) const { return findIn(window->contentItem(), name); }
    };

    // Creates Harness.qml in two phases, so the dependencies, parent item and page are in place
    // before the component completes. Returns false with error text when creation fails, the
    // window is never exposed, or the harness's pageItem is still null.
    bool open(Window &w, QString *error)
    {
        w.engine.addImportPath(u"qrc:/qt/qml"_s);
        // Installed before creation, so QML can read the footer's running version from the first
        // binding.
        dependencies.installOn(&w.engine);
        QQmlComponent component(&w.engine, QUrl::fromLocalFile(QStringLiteral(SHOTS_TEST_DIR "/Harness.qml")));
        QObject *object = component.beginCreate(w.engine.rootContext());
        if (!object) {
            *error = component.errorString();
            return false;
        }
        // From here w.root owns the harness, and ~Window frees it.
        w.root.reset(qobject_cast<QQuickItem *>(object));
        w.window = std::make_unique<QQuickWindow>();
        // The same size save() checks each grab against.
        w.window->resize(1280, 720);
        w.root->setParentItem(w.window->contentItem());
        // Set before completeCreate, so the harness has its page when it finishes its own
        // creation.
        w.root->setProperty("page", loginPage);
        component.completeCreate();
        w.window->show();
        if (!QTest::qWaitForWindowExposed(w.window.get())) {
            *error = u"window not exposed"_s;
            return false;
        }
        if (!w.root->property("pageItem").value<QQuickItem *>()) {
            *error = u"page not loaded: "_s + component.errorString();
            return false;
        }
        return true;
    }

    // Moves the pointer both on the screen and in Qt's own view, asks for a frame, and waits 200
    // ms so hover effects clear and the frame is drawn before the grab. A grab of any other size
    // fails the row. The file <name>.png in outDir replaces any earlier one.
    void save(Window &w, const QString &name)
    {
        // The pointer rests in a corner, where it hovers nothing.
        QCursor::setPos(w.window->mapToGlobal(QPoint(1270, 710)));
        QTest::mouseMove(w.window.get(), QPoint(1270, 710));
        w.window->requestUpdate();
        QTest::qWait(200);
        const QImage image = w.window->grabWindow();
        // QCOMPARE and QVERIFY here return only from save, not from the row; the caller checks
        // currentTestFailed for that.
        QCOMPARE(image.size(), QSize(1280, 720));
        QVERIFY(image.save(outDir.filePath(name + u".png"_s)));
    }

    // Puts the update singleton back to up to date, with no error, progress, test-build badge or
    // forced update. The singleton outlives each row, so every row starts and ends this way.
    static void resetUpdates()
    {
        UpdateService &s = UpdateService::instance();
        s.forceUpdate.set(false);
        s.downloadProgress.set(std::nullopt);
        s.errorMessage.set(std::nullopt);
        s.isTestBuild.set(false);
        s.status.set(UpdateStatus::upToDate);
    }

private slots:
    void initTestCase()
    {
        BuildSettings::setInstance(QJsonObject{{u"googleAuthUrl"_s, u"https://accounts.example"_s},
                                               {u"googleTokenUrl"_s, u"http://127.0.0.1:9"_s},
                                               {u"oauthClientId"_s, u"client.apps"_s},
                                               {u"oauthClientSecret"_s, u"GOCSPX-0123456789abcdefghijklmnopqr"_s},
                                               {u"supportEmail"_s, u"support@vantorel.example"_s}});
        // The version comes back at once as 1.0.5 build 13, so the footer reads the same in every
        // shot.
        dependencies.setVersionReader([]() -> QCoro::Task<VersionInfo> {
            VersionInfo info;
            info.version = u"1.0.5"_s;
            info.buildNumber = u"13"_s;
            co_return info;
        });
        // Without the variable, shots go to ./screenshots. mkpath(".") also creates any missing
        // parents.
        outDir = QDir(qEnvironmentVariable("VANTOREL_SCREENSHOT_DIR", QDir::current().filePath(u"screenshots"_s)));
        QVERIFY(outDir.mkpath(u"."_s));
    }

    // One row per theme mode.
    void shots_data() { addThemeModeRows(); }
    void shots()
    {
        QFETCH(TarvikThemeMode, mode);
        // Set before the window opens, so the first frame is already drawn in this mode. The
        // mode's name becomes each file's suffix, e.g. login_<name>.
        TarvikThemeService::mode().set(mode);
        const QString name = TarvikThemeModeX::name(mode);
        resetUpdates();

        Window w;
        QString error;
        QVERIFY2(open(w, &error), qPrintable(error));
        QQuickItem *screen = w.find(u"loginScreen"_s);
        QVERIFY(screen);
        auto *state = screen->findChild<LoginScreenState *>();
        QVERIFY(state);
        // The footer's version arrives through the asynchronous reader, so the first shot waits
        // for its text.
        QTRY_VERIFY(!w.find(u"footerVersion"_s)->property("text").toString().isEmpty());
        save(w, u"login_%1"_s.arg(name));
        // A failed save ends the row here, since its checks only returned from save.
        if (QTest::currentTestFailed())
            return;

        // In progress: the browser was "opened" and the sign-in waits for its redirect.
        auth_test::browseWith(&browser);
        // Cleared so the size check counts only this attempt's address.
        browser.opened.clear();
        state->signInWithGoogle();
        QTRY_COMPARE(browser.opened.size(), 1);
        QVERIFY(state->busy());
        save(w, u"login_busy_%1"_s.arg(name));
        // The user cancels in the browser: the attempt ends quietly.
        const QByteArray st = QUrlQuery(browser.opened.last()).queryItemValue(u"state"_s).toLatin1();
        // Sends a request to the local listener on port 8000 with that state and
        // error=access_denied, as the browser would after the user cancels.
        awaitTask(auth_test::rawExchange(8000, auth_test::getRequest("/?state=" + st + "&error=access_denied")));
        QTRY_VERIFY(!state->busy());
        // The next attempt needs port 8000 again, so the row waits until the listener has let it
        // go.
        QTRY_VERIFY(auth_test::portIsFree(8000));

        // Failed: no browser opens.
        TestDesktop::instance().install(TestDesktop::Handlers::none);
        state->signInWithGoogle();
        QTRY_VERIFY(!state->busy());
        QVERIFY(state->hasError());
        save(w, u"login_error_%1"_s.arg(name));

        // The update views over the sign-in screen.
        UpdateService &s = UpdateService::instance();
        // The banner shows over the sign-in screen. Each following shot changes one field and
        // undoes the previous one, so every image shows a single state.
        s.status.set(UpdateStatus::windowsUpdate);
        QTRY_VERIFY(w.find(u"updateBannerBar"_s)->isVisible());
        save(w, u"update_banner_%1"_s.arg(name));
        // No wait follows; save's own pause covers the redraw.
        s.errorMessage.set(u"Update failed: HttpError: Connection refused"_s);
        save(w, u"update_banner_error_%1"_s.arg(name));
        s.errorMessage.set(std::nullopt);
        // 0.42, a value between 0 and 1, for a progress bar part way through.
        s.downloadProgress.set(0.42);
        save(w, u"update_banner_progress_%1"_s.arg(name));
        s.downloadProgress.set(std::nullopt);
        s.isTestBuild.set(true);
        // The badge has width only once the test build is shown, which marks its first layout.
        QTRY_VERIFY(w.find(u"testBuildBadge"_s)->implicitWidth() > 0);
        save(w, u"update_banner_badge_%1"_s.arg(name));
        s.forceUpdate.set(true);
        // Searched among QObject children rather than visual items, so the dialog is found
        // whatever its type.
        auto *dialog = w.root->findChild<QObject *>(u"forcedUpdateDialog"_s);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        save(w, u"update_forced_%1"_s.arg(name));
        // Closing the dialog through the service leaves the singleton at its defaults for the next
        // theme mode.
        resetUpdates();
        QTRY_VERIFY(!dialog->property("visible").toBool());
    }
};

QTEST_MAIN(ViewsScreenshotsTest)
#include "views_screenshots_test.moc"

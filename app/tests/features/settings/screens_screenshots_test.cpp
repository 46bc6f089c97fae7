// Screenshots of the recent-alerts screen, the settings screen and the help sheet in the four
// theme modes at 1280 x 720 on a real window (Xvfb), saved as PNG files into
// $VANTOREL_SCREENSHOT_DIR (default: screenshots/ in the working directory). The alerts list's
// thumbnails cannot load here, so each shows its fallback box, which must stand out from the card
// it sits on and from the page by at least a just noticeable colour difference.

#include "harness.h"
#include "support/theme_modes.h"

#include "build_settings/build_settings.h"
#include "core/tray/windows_prefs.h"
#include "errors/exception.h"
#include "features/live/alerts/alerts_history_screen.h"
#include "features/settings/settings_screen.h"
#include "ui/snack_bar_queue.h"
#include "tarvik_about_footer_state.h"
#include "tarvik_theme.h"
#include "tarvik_theme_service.h"
#include "ui/ui_theme.h"
#include "test_build_toggle_state.h"
#include "support/test_desktop.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QJsonObject>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_DECLARE_METATYPE(TarvikThemeMode)

using namespace Qt::StringLiterals;

namespace {
const QString harnessPath = QStringLiteral(SCREENS_TEST_DIR "/Harness.qml");

QCoro::Task<QList<AlertEvent>> reply(QList<AlertEvent> events, bool fail)
{
    if (fail)
        throw Exception(u"no reply"_s);
    co_return events;
}

QCoro::Task<> nothing() { co_return; }

QCoro::Task<> refused()
{
    throw Exception(u"the identity provider did not answer"_s);
    co_return;
}
}  // namespace

class ScreensScreenshotsTest : public QObject {
    Q_OBJECT

    using PageWindow = screens_test::PageWindow;

    QDir outDir;
    QString alertsReply = u"list"_s;  // "list", "empty" or "error"
    // What the screens reach: the fakes of initTestCase.
    AppDependencies dependencies{nullptr, nullptr, nullptr, nullptr};

    QImage grab(PageWindow &w)
    {
        // The pointer rests on the app bar's title, where it hovers nothing.
        QCursor::setPos(w.window->mapToGlobal(QPoint(600, 30)));
        QTest::mouseMove(w.window.get(), QPoint(600, 30));
        w.window->requestUpdate();
        QTest::qWait(150);
        return w.window->grabWindow();
    }
    bool save(const QImage &image, const QString &name)
    {
        return !image.isNull() && image.size() == QSize(1280, 720) && image.save(outDir.filePath(name + u".png"_s));
    }

    // Visible fallback boxes whose fill (beside the left edge, halfway down, away from the icon)
    // differs from the card around them (measured in the card's padding) or from the page by less
    // than a just noticeable colour difference. Fails also when no box is in view.
    static QStringList thumbBoxesBlending(PageWindow &w, const QImage &shot, const QColor &page)
    {
        QStringList faults;
        int measured = 0;
        const auto sceneRect = [](QQuickItem *item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        for (QQuickItem *box : w.visibleNamed(u"thumbFallback"_s)) {
            const QRectF r = sceneRect(box);
            if (!QRectF(shot.rect()).contains(r))
                continue;
            QQuickItem *card = nullptr;
            for (QQuickItem *c : w.visibleNamed(u"alertCard"_s))
                if (sceneRect(c).contains(r))
                    card = c;
            if (!card) {
                faults << u"thumbnail box outside every card"_s;
                continue;
            }
            const QRectF c = sceneRect(card);
            const QColor cardFill = shot.pixelColor(int(c.left()) + 12, int(c.center().y()));
            const QColor fill = shot.pixelColor(int(r.left()) + 3, int(r.center().y()));
            ++measured;
            for (const auto &[what, around] : {std::pair{u"card"_s, cardFill}, std::pair{u"page"_s, page}}) {
                const qreal difference = colorDifference(fill, around);
                if (difference < kJustNoticeableDifference)
                    faults << u"thumbnail box %1 on the %2 %3: colour difference %4"_s
                                  .arg(fill.name(), what, around.name())
                                  .arg(difference, 0, 'f', 2);
            }
        }
        if (measured == 0)
            faults << u"no thumbnail box in view"_s;
        return faults;
    }

private slots:
    void initTestCase()
    {
        TestDesktop::instance();  // before anything asks GLib for the desktop's folders
        screens_test::useSampleBuild(dependencies);
        AlertsHistoryScreenState::Sources alerts;
        alerts.recentAlerts = [this] {
            return reply(alertsReply == u"list"_s ? screens_test::sampleAlerts(QDateTime::currentDateTimeUtc())
                                                  : QList<AlertEvent>{},
                         alertsReply == u"error"_s);
        };
        alerts.testBuildsEnabled = [] { return false; };
        alerts.markWatched = [](const QString &) {};
        alerts.openUrl = [](const QUrl &) {};
        dependencies.setAlertsHistorySources(alerts);
        SettingsScreenState::Sources settings;
        settings.currentUser = [] {
            return std::optional<IdentityUser>(
                IdentityUser{u"u1"_s, u"Ada Lovelace"_s, u"ada@example.org"_s, u"https://127.0.0.1:1/photo.jpg"_s});
        };
        settings.setMinimiseToTray = [](bool) { return nothing(); };
        settings.setStartOnBoot = [](bool) { return nothing(); };
        settings.signOut.stopAlertSync = [] { return nothing(); };
        settings.signOut.clearChannels = [] {};
        settings.signOut.signOutGoogle = [] { return nothing(); };
        settings.signOut.signOutIdentity = [] { return refused(); };
        dependencies.setSettingsSources(settings);
        outDir = QDir(qEnvironmentVariable("VANTOREL_SCREENSHOT_DIR", QDir::current().filePath(u"screenshots"_s)));
        QVERIFY(outDir.mkpath(u"."_s));
        WindowsPrefs::resetInstance();
        WindowsPrefs::instance().minimiseToTray.set(false);  // shows the disabled start switch
    }

    void shots_data() { addThemeModeRows(); }
    void shots()
    {
        QFETCH(TarvikThemeMode, mode);
        TarvikThemeService::mode().set(mode);
        const QString name = TarvikThemeModeX::name(mode);
        const QColor page = TarvikThemes::forMode(mode)->data().pageBackground;

        for (const QString &kind : {u"list"_s, u"empty"_s, u"error"_s}) {
            alertsReply = kind;
            PageWindow w(&dependencies);
            QString error;
            QVERIFY2(w.open(screens_test::alertsPage, harnessPath, &error), qPrintable(error));
            QTRY_VERIFY(w.find(u"loadingIndicator"_s) && !w.find(u"loadingIndicator"_s)->isVisible());
            const QImage shot = grab(w);
            QCOMPARE(QColor(shot.pixel(4, 719 - 4)).rgb(), page.rgb());
            QVERIFY(save(shot, u"alerts_%1_%2"_s.arg(kind, name)));
            if (kind == u"list"_s) {
                const QStringList faults = thumbBoxesBlending(w, shot, page);
                QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
                w.pageItem()->setProperty("focus", true);
                QQuickItem *flick = w.find(u"alertsFlickable"_s);
                flick->setProperty("contentY",
                                   std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height()));
                QVERIFY(save(grab(w), u"alerts_list_end_%1"_s.arg(name)));
            }
        }

        PageWindow w(&dependencies);
        QString error;
        QVERIFY2(w.open(screens_test::settingsPage, harnessPath, &error), qPrintable(error));
        QVERIFY(save(grab(w), u"settings_top_%1"_s.arg(name)));
        QQuickItem *flick = w.find(u"settingsFlickable"_s);
        flick->setProperty("contentY", flick->property("contentHeight").toReal() / 2 - flick->height() / 2);
        QVERIFY(save(grab(w), u"settings_middle_%1"_s.arg(name)));
        flick->setProperty("contentY", std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height()));
        QVERIFY(save(grab(w), u"settings_bottom_%1"_s.arg(name)));

        // A sign-out whose last step fails: the snack bar tells.
        SnackBarQueue::instance().clear();
        QMetaObject::invokeMethod(w.pageItem()->property("screenState").value<QObject *>(), "signOut");
        QTRY_VERIFY(SnackBarQueue::instance().active());
        QVERIFY(save(grab(w), u"settings_signout_failed_%1"_s.arg(name)));
        SnackBarQueue::instance().clear();

        QMetaObject::invokeMethod(w.pageItem(), "showHelp");
        QObject *sheet = w.pageItem()->property("helpSheet").value<QObject *>();
        QTRY_VERIFY(sheet->property("opened").toBool());
        QVERIFY(save(grab(w), u"help_sheet_%1"_s.arg(name)));
        QQuickItem *helpFlick = w.find(u"helpFlickable"_s);
        helpFlick->setProperty("contentY", std::max<qreal>(0, helpFlick->property("contentHeight").toReal()
                                                                  - helpFlick->property("height").toReal()));
        QVERIFY(save(grab(w), u"help_sheet_end_%1"_s.arg(name)));

        // No mail program: the footer's snack bar is drawn above the open sheet.
        TestDesktop::instance().install(TestDesktop::Handlers::none);
        QQuickItem *link = nullptr;
        for (QQuickItem *l : w.visibleNamed(u"footerSupportLink"_s))
            for (QQuickItem *p = l; p; p = p->parentItem())
                if (p->objectName() == u"helpFooter"_s)
                    link = l;
        QVERIFY(link);
        QTest::mouseClick(w.window.get(), Qt::LeftButton, Qt::NoModifier,
                          link->mapToScene(QPointF(link->width() / 2, link->height() / 2)).toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(SnackBarQueue::instance().active(), 10000);
        QQuickItem *bar = w.find(u"snackBar"_s);
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(w.find(u"snackBarText"_s)->property("text").toString(), u"Could not open email client"_s);
        const QRectF barRect = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        QQuickItem *sheetBody = sheet->property("contentItem").value<QQuickItem *>();
        QVERIFY(sheetBody->mapRectToScene(QRectF(0, 0, sheetBody->width(), sheetBody->height())).contains(barRect));
        const QImage shot = grab(w);
        QVERIFY(save(shot, u"help_sheet_no_mail_%1"_s.arg(name)));
        // Left of the text, inside the rounded corners: the bar's own colour.
        const QColor fill = shot.pixelColor(int(barRect.left()) + 8, int(barRect.center().y()));
        QCOMPARE(fill.rgb(), bar->property("color").value<QColor>().rgb());
        SnackBarQueue::instance().clear();
    }
};

QTEST_MAIN(ScreensScreenshotsTest)
#include "screens_screenshots_test.moc"

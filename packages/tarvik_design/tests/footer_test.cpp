/*
 * Tests the about footer's state object and its QML view. Covered are: the version line built from
 * an asynchronous read under a time limit, the encoding of the mail link's subject, the snack bar
 * shown when no mail program takes the link, the year in the rights notice taken from an
 * injectable clock, and the view's alignment. The version reader and clock come from the shared
 * EngineDependencies member. init resets the reader, the call counter and the snack-bar queue
 * before each test. TestDesktop stands in for the desktop's URL handlers and records each link it
 * opens or refuses.
 */
#include "errors/exception.h"
#include "ui/snack_bar_queue.h"
#include "tarvik_about_footer_state.h"
#include "support/clocks/test_clock.h"
#include "support/test_desktop.h"

#include <QAccessible>
#include <QDateTime>
#include <QTimeZone>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include <QCoroTimer>

// Links the statically built QML plugins into the test binary, so the engine can resolve the
// design and UI modules.
Q_IMPORT_QML_PLUGIN(Tarvik_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Vantorel_UiPlugin)

using namespace std::chrono_literals;

namespace {
// Counts calls into the fake version readers. Tests compare it to prove the version is read
// exactly once.
int sourceCalls = 0;

// Counts the call at once, then waits on a QTimer before answering, so tests can order the answer
// against a time-out or the footer's deletion.
QCoro::Task<VersionInfo> answerAfter(std::chrono::milliseconds delay, VersionInfo info)
{
    ++sourceCalls;
    QTimer timer;
    timer.start(delay);
    co_await timer;
    co_return info;
}

QCoro::Task<VersionInfo> failing()
{
    ++sourceCalls;
    throw StateError("no version block");
    // Never reached; it only makes the function a coroutine.
    co_return VersionInfo{};
}

VersionInfo version(QString v, QString b)
{
    VersionInfo info;
    info.version = std::move(v);
    info.buildNumber = std::move(b);
    return info;
}
}  // namespace

// The about footer's state (version line, time limit, mail link, snack bar) and its view.
class FooterTest : public QObject {
    Q_OBJECT

    EngineDependencies deps;  // what the footers reach: the version read and the clock

    // The spy is attached before start because start may emit versionChanged at once. In that case
    // the count is already non-zero and no wait is needed.
    static void waitSettled(TarvikAboutFooterState &state)
    {
        QSignalSpy spy(&state, &TarvikAboutFooterState::versionChanged);
        state.start();
        if (spy.count() == 0)
            QVERIFY(spy.wait(2000));
    }

private slots:
    void initTestCase() { TestDesktop::instance(); }
    void init()
    {
        sourceCalls = 0;
        // An empty reader, so a test that sets none gets no leftover reader from an earlier test.
        deps.setVersionReader({});
        SnackBarQueue::instance().clear();
    }

    void versionLine_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("line");
        // Version and build are joined by two spaces, a bullet and two spaces. A missing build
        // drops that part. A missing version gives an empty line even when a build exists.
        QTest::newRow("with build") << "1.0.5"
                                    << "13" << QString::fromUtf8("Version 1.0.5  \u2022  Build 13");
        QTest::newRow("without build") << "1.0.5"
                                       << ""
                                       << "Version 1.0.5";
        QTest::newRow("no version") << ""
                                    << "13"
                                    << "";
    }
    void versionLine()
    {
        QFETCH(QString, version);
        QFETCH(QString, build);
        QFETCH(QString, line);
        const VersionInfo info = ::version(version, build);
        deps.setVersionReader([info] { return answerAfter(1ms, info); });
        TarvikAboutFooterState state(deps);
        waitSettled(state);
        QCOMPARE(state.versionLine(), line);
        QCOMPARE(sourceCalls, 1);
        // A second start must not call the reader again.
        state.start();  // read once only
        QCOMPARE(sourceCalls, 1);
    }

    void failingSourceGivesNoVersion()
    {
        deps.setVersionReader(&failing);
        TarvikAboutFooterState state(deps);
        waitSettled(state);
        QVERIFY(!state.version());
        QVERIFY(!state.buildNumber());
        QCOMPARE(state.versionLine(), QString());
    }

    void lateAnswerIsIgnored()
    {
        // The answer takes 300 ms, while the limit is lowered from its 3000 ms default to 30 ms,
        // so the time-out fires well before the answer.
        deps.setVersionReader([] { return answerAfter(300ms, version("9.9.9", "1")); });
        TarvikAboutFooterState state(deps);
        QCOMPARE(state.versionTimeoutMs(), 3000);
        state.setVersionTimeoutMs(30);
        QSignalSpy spy(&state, &TarvikAboutFooterState::versionChanged);
        state.start();
        QVERIFY(spy.wait(2000));  // the time-out
        QCOMPARE(state.versionLine(), QString());
        // The 400 ms wait is longer than the 300 ms answer. Exactly one versionChanged, from the
        // time-out, shows that the late answer neither emits nor fills the line.
        QTest::qWait(400);  // the answer has come by now
        QCOMPARE(spy.count(), 1);
        QCOMPARE(state.versionLine(), QString());
    }

    void footerGoneBeforeAnswer()
    {
        deps.setVersionReader([] { return answerAfter(50ms, version("1.0.5", "13")); });
        auto *state = new TarvikAboutFooterState(deps);
        state->start();
        // Deleted while the 50 ms answer is still pending. The 150 ms wait lets the answer arrive,
        // and the test passes as long as nothing crashes and the reader ran once.
        delete state;
        QTest::qWait(150);  // the answer arrives for a footer that is gone: nothing happens
        QCOMPARE(sourceCalls, 1);
    }

    void mailLinkSubject_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("encoded");
        // The subject is the app name plus " — Support", with the em dash encoded as its UTF-8
        // bytes %E2%80%94. In the second row, &, = and + become %26, %3D and %2B, so they cannot
        // be read as query separators.
        QTest::newRow("product") << "Vantorel"
                                 << "mailto:help@example.com?subject=Vantorel%20%E2%80%94%20Support";
        QTest::newRow("reserved characters") << "A&B=C+D"
                                             << "mailto:help@example.com?subject=A%26B%3DC%2BD%20%E2%80%94%20Support";
    }
    void mailLinkSubject()
    {
        QFETCH(QString, app);
        QFETCH(QString, encoded);
        const QUrl url = TarvikAboutFooterState::mailLink("help@example.com", app);
        // toEncoded gives the wire form. The address stays as the URL path, and decoding the query
        // gives back the exact subject.
        QCOMPARE(QString::fromLatin1(url.toEncoded()), encoded);
        QCOMPARE(url.scheme(), QString("mailto"));
        QCOMPARE(url.path(), QString("help@example.com"));
        QCOMPARE(QUrlQuery(url).queryItemValue("subject", QUrl::FullyDecoded),
                 app + QString::fromUtf8(" \u2014 Support"));
    }

    // Each tap hands the mail link to the desktop's mail program; with none, or with one that
    // fails, each tap shows the snack bar.
    void supportLinkOpensTheMailProgram_data()
    {
        QTest::addColumn<int>("handlers");
        QTest::newRow("no mail program") << int(TestDesktop::Handlers::none);
        QTest::newRow("mail program fails") << int(TestDesktop::Handlers::failing);
        QTest::newRow("mail program") << int(TestDesktop::Handlers::recording);
    }
    void supportLinkOpensTheMailProgram()
    {
        QFETCH(int, handlers);
        TestDesktop &desktop = TestDesktop::instance();
        desktop.install(TestDesktop::Handlers(handlers));
        desktop.clearRecords();
        TarvikAboutFooterState state(deps);
        state.setAppName("Vantorel");
        state.setSupportEmail("help@example.com");
        SnackBarQueue::instance().clear();
        QSignalSpy bars(&SnackBarQueue::instance(), &SnackBarQueue::requested);
        // Two taps check that each tap acts on its own. Neither is merged with nor suppressed by
        // the other.
        state.emailSupport();
        state.emailSupport();
        const QString link =
            TarvikAboutFooterState::mailLink("help@example.com", "Vantorel").toString(QUrl::FullyEncoded);
        if (handlers == int(TestDesktop::Handlers::recording)) {
            // Opening may finish later, so QTRY polls. The extra 100 ms wait shows that no snack
            // bar follows a successful open.
            QTRY_COMPARE(desktop.opened(), (QStringList{link, link}));
            QTest::qWait(100);
            QCOMPARE(bars.count(), 0);
            return;
        }
        // Each failed tap queues its own snack bar with the same text and a 4000 ms duration.
        QTRY_COMPARE(bars.count(), 2);
        for (const auto &args : bars) {
            QCOMPARE(args.at(0).toString(), QString("Could not open email client"));
            QCOMPARE(args.at(1).toInt(), 4000);
        }
        QCOMPARE(SnackBarQueue::instance().text(), QString("Could not open email client"));
        // Only the failing handler records refusals. With no handler installed, nothing reaches
        // the desktop to refuse.
        QCOMPARE(desktop.refused().size(), handlers == int(TestDesktop::Handlers::failing) ? 2 : 0);
    }

    // A footer gone, or no longer shown (its sheet closed), before the mail program has
    // answered shows nothing.
    void goneFooterShowsNoSnackBar_data()
    {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("footer destroyed") << true;
        QTest::newRow("footer hidden") << false;
    }
    void goneFooterShowsNoSnackBar()
    {
        QFETCH(bool, destroyed);
        TestDesktop::instance().install(TestDesktop::Handlers::failing);
        TestDesktop::instance().clearRecords();
        QSignalSpy bars(&SnackBarQueue::instance(), &SnackBarQueue::requested);
        // Built with its default constructor, with no dependencies passed in, since only the mail
        // path is exercised.
        auto state = std::make_unique<TarvikAboutFooterState>();
        state->setSupportEmail("help@example.com");
        state->emailSupport();
        if (destroyed)
            state.reset();
        else
            state->setShown(false);
        // Waits up to 5 seconds for the handler's refusal, so the footer has had its answer. The
        // extra 100 ms lets any snack bar it would queue appear before the count is checked.
        QTRY_COMPARE_WITH_TIMEOUT(TestDesktop::instance().refused().size(), 1, 5000);
        QTest::qWait(100);
        QCOMPARE(bars.count(), 0);
    }

    // An assistive tool's Press on the link opens the mail link, as a click does.
    void linkAnswersPressAction()
    {
        TestDesktop &desktop = TestDesktop::instance();
        desktop.install(TestDesktop::Handlers::recording);
        desktop.clearRecords();
        QQmlEngine engine;
        // Puts the fake version reader and clock on this engine, so the QML footer uses them
        // instead of real ones.
        deps.installOn(&engine);
        engine.addImportPath("qrc:/qt/qml");
        QQmlComponent c(&engine, QUrl("qrc:/qt/qml/Tarvik/Design/TarvikAboutFooter.qml"));
        QScopedPointer<QObject> obj(
            c.createWithInitialProperties({{"appName", "Vantorel"}, {"supportEmail", "help@example.com"}}));
        QVERIFY2(obj, qPrintable(c.errorString()));
        QAccessibleInterface *link =
            QAccessible::queryAccessibleInterface(obj->findChild<QQuickItem *>("footerSupportLink"));
        QVERIFY(link && link->actionInterface());
        // Drives the link only through the accessibility action interface, as an assistive tool
        // would, without any mouse event.
        link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(
            desktop.opened(),
            QStringList{TarvikAboutFooterState::mailLink("help@example.com", "Vantorel").toString(QUrl::FullyEncoded)});
    }

    // The year is the clock's, in its local zone.
    void rightsNotice_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("year");
        QTest::newRow("midyear") << QDateTime(QDate(2031, 6, 1), QTime(12, 0), Qt::UTC) << QByteArray("UTC") << 2031;
        QTest::newRow("new year already local")
            << QDateTime(QDate(2031, 12, 31), QTime(23, 30), Qt::UTC) << QByteArray("Europe/Paris") << 2032;
        QTest::newRow("old year still local")
            << QDateTime(QDate(2032, 1, 1), QTime(3, 0), Qt::UTC) << QByteArray("America/New_York") << 2031;
    }
    void rightsNotice()
    {
        QFETCH(QDateTime, now);
        QFETCH(QByteArray, zone);
        QFETCH(int, year);
        TestClock clock(now, QTimeZone(zone));
        deps.setClock(&clock);
        TarvikAboutFooterState state(deps);
        state.setCompanyName("Tarvik App Development");
        QCOMPARE(state.rightsNotice(), QString::fromUtf8("\u00A9 ") + QString::number(year)
                                           + " Tarvik App Development. All rights reserved.");
        // deps outlives this test and init does not reset the clock, so the pointer to the stack
        // clock is cleared here.
        deps.setClock(nullptr);
    }

    void viewShowsLinesAndAlignment_data()
    {
        QTest::addColumn<bool>("centered");
        QTest::newRow("centered") << true;
        QTest::newRow("start") << false;
    }
    void viewShowsLinesAndAlignment()
    {
        QFETCH(bool, centered);
        deps.setVersionReader([] { return answerAfter(1ms, version("1.0.5", "13")); });
        QQmlEngine engine;
        deps.installOn(&engine);
        engine.addImportPath("qrc:/qt/qml");
        QQmlComponent c(&engine, QUrl("qrc:/qt/qml/Tarvik/Design/TarvikAboutFooter.qml"));
        QScopedPointer<QObject> obj(c.createWithInitialProperties({{"appName", "Vantorel"},
                                                                   {"supportEmail", "help@example.com"},
                                                                   {"companyName", "Tarvik App Development"},
                                                                   {"centered", centered},
                                                                   {"width", 400}}));
        QVERIFY2(obj, qPrintable(c.errorString()));
        auto *version = obj->findChild<QQuickItem *>("footerVersion");
        QVERIFY(version);
        // Before the answer arrives, the version label is either hidden or empty.
        QVERIFY(!version->isVisible() || version->property("text").toString().isEmpty());
        QTRY_COMPARE(version->property("text").toString(), QString::fromUtf8("Version 1.0.5  \u2022  Build 13"));
        const int expected = centered ? Qt::AlignHCenter : Qt::AlignLeft;
        QCOMPARE(version->property("horizontalAlignment").toInt(), expected);
        auto *rights = obj->findChild<QQuickItem *>("footerRights");
        QCOMPARE(rights->property("horizontalAlignment").toInt(), expected);
        auto *nameRow = obj->findChild<QQuickItem *>("footerNameRow");
        auto *link = obj->findChild<QQuickItem *>("footerSupportLink");
        auto *appName = obj->findChild<QQuickItem *>("footerAppName");
        auto *companyName = obj->findChild<QQuickItem *>("footerCompanyName");
        QVERIFY(nameRow && link && appName && companyName);
        // The width of the row's parent is the span that centring is measured against.
        const qreal width = nameRow->parentItem()->width();
        // The product and maker lines, one above the other, against each other.
        const QRectF nameLine = appName->mapRectToItem(nameRow, QRectF(0, 0, appName->width(), 1));
        const QRectF makerLine = companyName->mapRectToItem(nameRow, QRectF(0, 0, companyName->width(), 1));
        // The two lines must differ in width by more than 10 px. Otherwise centred and start
        // alignment would place them alike, and the checks below could not tell the two apart.
        QVERIFY(qAbs(nameLine.width() - makerLine.width()) > 10);  // lines of different lengths
        if (centered) {
            // Centred means the row's and the link's midpoints lie within 1 px of the parent's
            // midpoint, and the two lines share a centre.
            QVERIFY(qAbs(nameRow->x() + nameRow->width() / 2 - width / 2) < 1);
            QVERIFY(qAbs(link->x() + link->width() / 2 - width / 2) < 1);
            QVERIFY2(
                qAbs(nameLine.center().x() - makerLine.center().x()) < 1,
                qPrintable(
                    QString("name centre %1, maker centre %2").arg(nameLine.center().x()).arg(makerLine.center().x())));
        } else {
            // Start alignment means the row and the link sit at x 0 and both lines begin at the
            // same left edge.
            QCOMPARE(nameRow->x(), 0.0);
            QCOMPARE(link->x(), 0.0);
            QCOMPARE(nameLine.left(), makerLine.left());
        }
    }
};

// QTEST_MAIN creates a GUI application object, which the QML engine and the accessibility queries
// need.
QTEST_MAIN(FooterTest)
#include "footer_test.moc"

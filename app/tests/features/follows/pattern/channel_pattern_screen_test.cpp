/*
 * Tests ChannelPatternScreenState, the view model behind the channel pattern screen, with a
 * FakeSource as its pattern source. A Gate lets a test hold a request open and then release it, so
 * the test can check what the state shows while loading, after a success, after a failure and
 * after a retry. Other tests check that picking a report window fetches nothing, and that a result
 * is dropped if it arrives after the state is deleted or after a newer load. The last test checks
 * that the QML view shows the loading indicator, then the report, then the error body with a
 * working Retry button.
 */
#include "features/follows/pattern/channel_pattern_screen.h"

#include "errors/exception.h"
#include "features/follows/data/default_channel.h"
#include "live_heatmap.h"
#include "pattern_report_content.h"
#include "support/gate.h"
#include "support/quick_items.h"

#include <QCoroSignal>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

// The static QML plugins are imported so their modules resolve in the test binary.
Q_IMPORT_QML_PLUGIN(Vantorel_Follows_PatternPlugin)
Q_IMPORT_QML_PLUGIN(Tarvik_YtPatternsPlugin)
Q_IMPORT_QML_PLUGIN(Vantorel_UiPlugin)

namespace {

// A minimal pattern: the given go-live count and a three-entry live histogram.
ChannelPattern samplePattern(int liveObservations = 10)
{
    QJsonObject o;
    o.insert(QStringLiteral("liveObservations"), liveObservations);
    o.insert(QStringLiteral("liveHistogram"), QJsonArray{1, 2, 3});
    return ChannelPattern::fromJson(o);
}

// A source that counts requests, waits for its gate when one is set, then answers or fails.
struct FakeSource {
    int requests = 0;
    QStringList ids;
    Gate *gate = nullptr;
    std::optional<QString> failWith;
    int liveObservations = 10;

    // The returned function captures this, so the FakeSource must outlive every load it serves.
    ChannelPatternScreenState::PatternSource fn()
    {
        return [this](QString id) { return run(this, std::move(id)); };
    }
    // A static coroutine that takes self and id by value, so nothing it uses lives in a lambda's
    // captures across the co_await. failWith and liveObservations are read before waiting, so a
    // test can change them for the next request without affecting this one.
    static QCoro::Task<ChannelPattern> run(FakeSource *self, QString id)
    {
        ++self->requests;
        self->ids << id;
        const std::optional<QString> failure = self->failWith;
        const int observations = self->liveObservations;
        if (Gate *gate = self->gate)
            co_await gate->wait();
        if (failure)
            throw Exception(*failure);
        co_return samplePattern(observations);
    }
};

}  // namespace

class ChannelPatternScreenTest : public QObject {
    Q_OBJECT
private slots:
    void title()
    {
        ChannelPatternScreenState s;
        DefaultChannel c;
        c.channelId = QStringLiteral("UC1");
        s.setChannel(c);
        // An empty name gives the title "Channel", a named channel shows its name, and the id is
        // kept either way.
        QCOMPARE(s.title(), QStringLiteral("Channel"));
        c.name = QStringLiteral("Night Owls");
        s.setChannel(c);
        QCOMPARE(s.title(), QStringLiteral("Night Owls"));
        QCOMPARE(s.channelId(), QStringLiteral("UC1"));
    }

    void loadsThenShowsReport()
    {
        FakeSource source;
        Gate gate;
        source.gate = &gate;
        ChannelPatternScreenState s;
        s.setChannelId(QStringLiteral("UC/1"));
        s.setPatternSource(source.fn());
        // The body reads "loading" before start as well as while the request waits.
        QCOMPARE(s.body(), QStringLiteral("loading"));
        s.start();
        QCOMPARE(s.body(), QStringLiteral("loading"));
        QCOMPARE(source.requests, 1);
        // The id is passed through unchanged, slash included.
        QCOMPARE(source.ids, QStringList{QStringLiteral("UC/1")});
        QSignalSpy finished(&s, &ChannelPatternScreenState::loadFinished);
        gate.open();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(s.body(), QStringLiteral("report"));
        QVERIFY(s.report()->hasPattern());
        // The fourth chip shows the go-live count: 10, from samplePattern.
        QCOMPARE(s.report()->content().chips[3].value, QStringLiteral("10"));
        // A second start makes no new request.
        s.start();  // set-up runs once
        QCOMPARE(source.requests, 1);
    }

    void errorThenRetry()
    {
        FakeSource source;
        source.failWith = QStringLiteral("boom");
        ChannelPatternScreenState s;
        s.setPatternSource(source.fn());
        QSignalSpy finished(&s, &ChannelPatternScreenState::loadFinished);
        s.start();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(s.body(), QStringLiteral("error"));
        // errorText is the exception's text; errorMessage puts a fixed first line above it.
        QCOMPARE(s.errorText(), QStringLiteral("Exception: boom"));
        QCOMPARE(s.errorMessage(), QStringLiteral("Couldn\u2019t load the pattern.\nException: boom"));
        QCOMPARE(s.retryText(), QStringLiteral("Retry"));

        source.failWith.reset();
        Gate gate;
        source.gate = &gate;
        // load, which Retry calls, clears the error and shows loading at once.
        s.load();  // "Retry"
        QCOMPARE(s.body(), QStringLiteral("loading"));
        QVERIFY(!s.hasError());
        gate.open();
        QTRY_COMPARE(finished.size(), 2);
        QCOMPARE(s.body(), QStringLiteral("report"));
        QCOMPARE(s.errorText(), QString());

        // A failed reload keeps the pattern but shows the error in its place.
        source.gate = nullptr;
        source.failWith = QStringLiteral("again");
        const auto before = s.loadedPattern();
        s.load();
        QTRY_COMPARE(finished.size(), 3);
        QCOMPARE(s.body(), QStringLiteral("error"));
        QCOMPARE(s.loadedPattern(), before);
    }

    void windowIsKeptAndFetchesNothing()
    {
        FakeSource source;
        ChannelPatternScreenState s;
        s.setPatternSource(source.fn());
        QSignalSpy finished(&s, &ChannelPatternScreenState::loadFinished);
        s.start();
        QTRY_COMPARE(finished.size(), 1);
        // The report starts on window 0.
        QCOMPARE(s.report()->windowIndex(), 0);
        const int builds = s.report()->buildCount();
        // pickWindow rebuilds the report only when the index changes, as buildCount shows, and it
        // never asks the source.
        s.report()->pickWindow(0);  // already selected: nothing
        QCOMPARE(s.report()->buildCount(), builds);
        s.report()->pickWindow(1);
        QCOMPARE(s.selectedWindowIndex(), 1);
        QCOMPARE(s.report()->windowIndex(), 1);
        QCOMPARE(s.report()->buildCount(), builds + 1);
        QCOMPARE(source.requests, 1);
        // A reload keeps the picked window; index 1 is the recent30 window.
        s.load();  // pull to refresh
        QTRY_COMPARE(finished.size(), 2);
        QCOMPARE(source.requests, 2);
        QCOMPARE(s.report()->window(), PatternWindow::recent30);
        QCOMPARE(s.report()->windowIndex(), 1);
    }

    void resultAfterTheScreenIsGoneIsDropped()
    {
        FakeSource source;
        Gate gate;
        source.gate = &gate;
        // Allocated on the heap so it can be deleted while its request still waits on the gate.
        auto *s = new ChannelPatternScreenState;
        s->setPatternSource(source.fn());
        int changes = 0;
        connect(s, &ChannelPatternScreenState::stateChanged, this, [&] { ++changes; });
        s->start();
        const int before = changes;
        delete s;
        gate.open();
        // Gives the late result time to arrive; it must cause no state change.
        QTest::qWait(10);
        QCOMPARE(changes, before);
    }

    void newerLoadWins()
    {
        FakeSource source;
        Gate gate;
        source.gate = &gate;
        source.liveObservations = 1;
        ChannelPatternScreenState s;
        s.setPatternSource(source.fn());
        QSignalSpy finished(&s, &ChannelPatternScreenState::loadFinished);
        s.start();  // waits on the gate, would give 1 go-live
        source.gate = nullptr;
        source.liveObservations = 7;
        s.load();  // answers at once with 7
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(s.loadedPattern()->liveObservations, 7);
        gate.open();  // the older answer arrives late
        // Waiting lets the older request finish. It neither emits loadFinished again nor replaces
        // the 7, which that older request never saw because it had already read 1.
        QTest::qWait(10);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(s.loadedPattern()->liveObservations, 7);
    }

    void noRepositoryIsAnError()
    {
        ChannelPatternScreenState s;  // no source, no AppDependencies
        QSignalSpy finished(&s, &ChannelPatternScreenState::loadFinished);
        // Without a source, the load ends in the error body with a StateError text.
        s.start();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(s.body(), QStringLiteral("error"));
        QVERIFY(s.errorText().startsWith(QStringLiteral("Bad state: ")));
    }

    // The QML view: progress first, then the report; the error body with "Retry".
    void view()
    {
        FakeSource source;
        Gate gate;
        source.gate = &gate;
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import Vantorel.Follows.Pattern
            Window {
                width: 900; height: 700; visible: true
                property alias screen: screen
                ChannelPatternScreen { id: screen; anchors.fill: parent; channelId: "UC1"; channelName: "" }
            })",
                          QUrl());
        // The screen's source is handed to it before QML completes it (and it starts loading).
        std::unique_ptr<QObject> root(component.beginCreate(engine.rootContext()));
        // Prints the QML errors before failing, so a broken component can be diagnosed.
        if (!root) {
            for (const auto &e : component.errors())
                qWarning() << e.toString();
        }
        QVERIFY(root);
        auto *created = root->findChild<ChannelPatternScreenState *>();
        QVERIFY(created);
        created->setPatternSource(source.fn());
        component.completeCreate();
        auto *screen = root->property("screen").value<QQuickItem *>();
        // The screen exposes its view model as state_.
        auto *state = screen->property("state_").value<ChannelPatternScreenState *>();
        QVERIFY(state);
        // channelName is empty, so the title falls back to "Channel".
        QCOMPARE(state->title(), QStringLiteral("Channel"));
        auto *loading = screen->findChild<QQuickItem *>(QStringLiteral("loadingIndicator"));
        auto *reportView = screen->findChild<QQuickItem *>(QStringLiteral("reportView"));
        auto *errorView = screen->findChild<QQuickItem *>(QStringLiteral("errorView"));
        QVERIFY(loading && reportView && errorView);
        QVERIFY(loading->isVisible());
        QVERIFY(!reportView->isVisible());
        gate.open();
        QTRY_VERIFY(reportView->isVisible());
        QVERIFY(!loading->isVisible());
        // The report view holds a single live heatmap.
        QCOMPARE(itemsOf<LiveHeatmap>(reportView).size(), 1);

        source.gate = nullptr;
        source.failWith = QStringLiteral("nope");
        state->load();
        QTRY_VERIFY(errorView->isVisible());
        auto *text = screen->findChild<QQuickItem *>(QStringLiteral("errorText"));
        QCOMPARE(text->property("text").toString(), QStringLiteral("Couldn\u2019t load the pattern.\nException: nope"));
        source.failWith.reset();
        // Emits the Retry button's clicked signal, as a tap would.
        QVERIFY(QMetaObject::invokeMethod(screen->findChild<QObject *>(QStringLiteral("retryButton")), "clicked"));
        QTRY_VERIFY(reportView->isVisible());
        // Three requests: the first load, the failed reload and the retry.
        QCOMPARE(source.requests, 3);
    }
};

// QTEST_MAIN creates a GUI application, which the QML window needs.
QTEST_MAIN(ChannelPatternScreenTest)
#include "channel_pattern_screen_test.moc"

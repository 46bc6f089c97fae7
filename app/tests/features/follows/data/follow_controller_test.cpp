/*
 * Exercises FollowController against an AlertRoad whose back end can be given per-route faults:
 * error statuses and messages, delays, bodies of the wrong shape, malformed bodies and cut-off
 * bodies. Each test builds a fresh road and controller, drives load, refresh, setEnabled,
 * setNewVideoEnabled, markWatched, clear and request through awaitTask, then checks the
 * controller's channels, watched, loading and error values, the listener notifications they send,
 * and the requests the back end recorded. The fault helper tags a fault spec with the route it
 * applies to, and callsTo counts recorded requests on a route. Message formatting is reached
 * through a small access struct.
 */
#include "support/stderr_capture.h"
#include "support/alert_road.h"

#include "features/follows/data/follow_controller.h"
#include "errors/exception.h"

#include <QTemporaryFile>

// Lets std::optional<QString> be a QTest data column, as markWatched_data needs it.
Q_DECLARE_METATYPE(std::optional<QString>)
#include <QTest>

#include <cstdio>
#include <memory>
#include <unistd.h>

struct FollowControllerTestAccess {
    // Forwards any arguments to FollowController::message, so the tests can pass it either a text
    // or an exception_ptr.
    static auto message(auto &&...args) { return FollowController::message(std::forward<decltype(args)>(args)...); }
};

namespace {
// The first two entries of the back end's channel list, in that order; kChannel1 starts disabled,
// as the switch test checks.
const QString kChannel1 = QStringLiteral("UCdevHarborLights00000001");
const QString kChannel2 = QStringLiteral("UCdevQuietCircuit00000002");

// Returns a pointer into list for the first entry with that id, or nullptr. The pointer is valid
// only while list lives. Callers dereference the result, so they pass ids that are known to be in
// the list.
const DefaultChannel *find(const QList<DefaultChannel> &list, const QString &id)
{
    for (const DefaultChannel &c : list)
        if (c.channelId == id)
            return &c;
    return nullptr;
}
}  // namespace

class FollowControllerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AlertRoad> road;
    std::unique_ptr<FollowController> follows;
    // Counter that gives each test's road a distinct name: "f1", "f2", and so on.
    int round = 0;

    // Returns spec with the HTTP method and path added, so the back end ties the fault to that
    // route. For example, fault("GET", "/channels", {{"status", 500}}) makes a later load report
    // ApiException(500).
    QJsonObject fault(const char *method, const QString &path, QJsonObject spec)
    {
        spec.insert("method", QLatin1String(method));
        spec.insert("path", path);
        return spec;
    }
    // Number of requests the back end has recorded so far for that method and path.
    qsizetype callsTo(const char *method, const QString &path) const
    {
        return road->calls(QLatin1String(method), path).size();
    }

private slots:
    void init()
    {
        // round is incremented first, so the first test gets "f1".
        road = std::make_unique<AlertRoad>(QStringLiteral("f%1").arg(++round));
        QVERIFY(road->isReady());
        // The controller is built on the road's notifications and repository.
        follows = std::make_unique<FollowController>(*road->notifications, *road->repository);
    }
    void cleanup()
    {
        // The controller is dropped before the road it was built from, so it never outlives them.
        follows.reset();
        road.reset();
    }

    void loadFillsTheListInTheBackEndsOrder()
    {
        QList<bool> loadingSeen;
        // Records every loading value stored while the load runs.
        follows->loading.addListener([&](bool v) { loadingSeen << v; });
        QCoro::Task<> loading = follows->load();
        QVERIFY(follows->loading.value());  // shown before anything is awaited
        awaitTask(std::move(loading));
        // Exactly one true, then one false.
        QCOMPARE(loadingSeen, (QList<bool>{true, false}));
        QVERIFY(follows->channels.value().size() >= 2);
        QCOMPARE(follows->channels.value()[0].channelId, kChannel1);
        QCOMPARE(follows->channels.value()[1].channelId, kChannel2);
        QCOMPARE(follows->error.value(), std::optional<QString>());
        QCOMPARE(follows->watched.value(), QSet<QString>());
    }

    void failedLoadKeepsWhatItHadAndTheNextLoadClearsTheError()
    {
        // Loads once, so there is a list to keep when the next load fails.
        awaitTask(follows->load());
        const QList<DefaultChannel> before = follows->channels.value();
        road->backend->addFault(fault("GET", "/channels", {{"status", 500}, {"message", "Database down"}}));
        // The faulted load fails with 500. error gets "ApiException(500): <message>", while
        // channels keeps the earlier list and loading returns to false.
        awaitTask(follows->load());
        QCOMPARE(follows->error.value(), std::optional<QString>("ApiException(500): Database down"));
        QCOMPARE(follows->channels.value(), before);
        QCOMPARE(follows->loading.value(), false);

        awaitTask(follows->refresh());  // a good refresh leaves the old error
        QCOMPARE(follows->error.value(), std::optional<QString>("ApiException(500): Database down"));

        // The 50 ms delay keeps this load pending while the cleared error is checked.
        road->backend->addFault(fault("GET", "/channels", {{"delayMs", 50}}));
        QCoro::Task<> next = follows->load();
        QCOMPARE(follows->error.value(), std::optional<QString>());  // cleared at its start
        awaitTask(std::move(next));
    }

    void unchangedRefreshReportsNothing()
    {
        awaitTask(follows->load());
        // Counts stores made after the first load. A refresh that brings identical data must
        // notify neither value.
        int channelStores = 0, watchedStores = 0;
        follows->channels.addListener([&](const QList<DefaultChannel> &) { ++channelStores; });
        follows->watched.addListener([&](const QSet<QString> &) { ++watchedStores; });
        awaitTask(follows->refresh());
        QCOMPARE(channelStores, 0);
        QCOMPARE(watchedStores, 0);

        // Marking a new id is a single watched store.
        awaitTask(follows->markWatched(QStringLiteral("vidNew1")));
        QCOMPARE(watchedStores, 1);
        awaitTask(follows->refresh());  // the back end now has it too: no change
        QCOMPARE(watchedStores, 1);
        QVERIFY(follows->watched.value().contains(QStringLiteral("vidNew1")));
    }

    void failuresOfReadingAreTexts_data()
    {
        QTest::addColumn<QJsonObject>("spec");
        QTest::addColumn<QString>("prefix");
        // Three ways reading /channels can fail. A body of the wrong shape gives a TypeError, and
        // a malformed or cut-off body gives an HttpError. The kind becomes the error text's
        // prefix.
        QTest::newRow("wrong type") << QJsonObject{{"json", QJsonObject{{"channels", 5}}}} << "TypeError: ";
        QTest::newRow("malformed") << QJsonObject{{"raw", "{"}} << "HttpError: ";
        QTest::newRow("dropped") << QJsonObject{{"truncate", true}} << "HttpError: ";
    }
    void failuresOfReadingAreTexts()
    {
        QFETCH(QJsonObject, spec);
        road->backend->addFault(fault("GET", "/channels", spec));
        // refresh, like load, records the failure as text and ends with loading false.
        awaitTask(follows->refresh());
        QFETCH(QString, prefix);
        QVERIFY2(follows->error.value().value_or(QString()).startsWith(prefix),
                 qPrintable(follows->error.value().value_or("(none)")));
        QCOMPARE(follows->loading.value(), false);
    }

    void switchShowsAtOnceAndTurnsBackOnA500()
    {
        awaitTask(follows->load());
        QVERIFY(!find(follows->channels.value(), kChannel1)->enabled);
        // Only the enable call fails; the list itself loads normally.
        road->backend->addFault(
            fault("POST", QStringLiteral("/channels/%1/enable").arg(kChannel1), {{"status", 500}, {"message", "No"}}));
        QList<bool> shown;
        follows->channels.addListener([&](const QList<DefaultChannel> &l) { shown << find(l, kChannel1)->enabled; });
        // setEnabled flips the flag before its request finishes, so the listener sees true
        // synchronously. It sees false once the 500 rolls the change back.
        QCoro::Task<> switching = follows->setEnabled(kChannel1, true);
        QCOMPARE(shown, (QList<bool>{true}));  // at once
        awaitTask(std::move(switching));
        QCOMPARE(shown, (QList<bool>{true, false}));
        QCOMPARE(follows->error.value(), std::optional<QString>("ApiException(500): No"));

        awaitTask(follows->setEnabled(kChannel1, true));
        QVERIFY(find(follows->channels.value(), kChannel1)->enabled);
        // Reads the back end's stored state for the test user, to confirm the second call reached
        // it.
        Control control(*road->backend);
        QCOMPARE(control.state(AlertRoad::kUid).value("enabled").toObject().value(kChannel1), QJsonValue(true));
        QCOMPARE(follows->error.value(), std::optional<QString>("ApiException(500): No"));  // success does not clear it
    }

    void failedSwitchUndoesOnlyItsOwnChange()
    {
        awaitTask(follows->load());
        // The failing enable call is held back 100 ms, so the other switch completes while it is
        // still pending.
        road->backend->addFault(
            fault("POST", QStringLiteral("/channels/%1/enable").arg(kChannel1), {{"status", 500}, {"delayMs", 100}}));
        QCoro::Task<> failing = follows->setEnabled(kChannel1, true);
        awaitTask(follows->setNewVideoEnabled(kChannel2, true));  // succeeds meanwhile
        awaitTask(std::move(failing));
        // The rollback restores only kChannel1's flag; kChannel2's newer change survives it.
        QVERIFY(!find(follows->channels.value(), kChannel1)->enabled);
        QVERIFY(find(follows->channels.value(), kChannel2)->newVideoEnabled);  // not rolled back with it
    }

    void newVideoSwitchChangesOnlyItsField()
    {
        awaitTask(follows->load());
        // Copies the entry, so the whole struct can be compared with only newVideoEnabled changed.
        const DefaultChannel before = *find(follows->channels.value(), kChannel2);
        awaitTask(follows->setNewVideoEnabled(kChannel2, true));
        DefaultChannel expected = before;
        expected.newVideoEnabled = true;
        QCOMPARE(*find(follows->channels.value(), kChannel2), expected);
        const QJsonArray posts = road->calls("POST", QStringLiteral("/channels/%1/new-video/enable").arg(kChannel2));
        QCOMPARE(posts.size(), 1);
        awaitTask(follows->setNewVideoEnabled(kChannel2, false));
        QCOMPARE(callsTo("POST", QStringLiteral("/channels/%1/new-video/disable").arg(kChannel2)), 1);
    }

    void switchOfAnUnknownChannelStillAsksTheBackEnd()
    {
        awaitTask(follows->load());
        const QList<DefaultChannel> before = follows->channels.value();
        int changes = 0;
        follows->channels.addListener([&](const QList<DefaultChannel> &) { ++changes; });
        awaitTask(follows->setEnabled(QStringLiteral("UCnowhere"), true));
        // At least one store and notification happens even though no entry matched, and the list
        // ends equal to what it was before.
        QVERIFY(changes >= 1);
        QCOMPARE(follows->channels.value(), before);
        // The request is still sent, and the back end's 404 becomes the error text.
        QCOMPARE(callsTo("POST", QStringLiteral("/channels/UCnowhere/enable")), 1);
        QCOMPARE(follows->error.value(), std::optional<QString>("ApiException(404): Channel not found"));
    }

    void markWatched_data()
    {
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<bool>("sent");
        // Each row gives the id passed and whether a POST /watched is expected. "seen" is marked
        // before every row, so the "already watched" row repeats it. No id, an empty id and the
        // listed test video id are not sent either.
        QTest::newRow("new") << std::optional<QString>("vid1") << true;
        QTest::newRow("none") << std::optional<QString>() << false;
        QTest::newRow("empty") << std::optional<QString>("") << false;
        QTest::newRow("test video") << std::optional<QString>("TEST_SPOOF_VIDEO") << false;
        QTest::newRow("already watched") << std::optional<QString>("seen") << false;
    }
    void markWatched()
    {
        QFETCH(std::optional<QString>, id);
        QFETCH(bool, sent);
        // Marks "seen" first, then takes the POST count as a baseline, so only the row's own call
        // is counted.
        awaitTask(follows->markWatched(QStringLiteral("seen")));
        const qsizetype posts = callsTo("POST", "/watched");
        int changes = 0;
        follows->watched.addListener([&](const QSet<QString> &) { ++changes; });
        awaitTask(follows->markWatched(id));
        QCOMPARE(callsTo("POST", "/watched") - posts, sent ? 1 : 0);
        // A watched store happens exactly when a request is sent.
        QCOMPARE(changes, sent ? 1 : 0);
        if (sent)
            QVERIFY(follows->watched.value().contains(*id));
    }

    void markedWhileRefreshingStaysMarked()
    {
        // GET /channels answers after 100 ms, but the POST lands only after 200 ms, so the
        // refreshed list does not yet contain vidR.
        road->backend->addFault(fault("GET", "/channels", {{"delayMs", 100}}));
        road->backend->addFault(fault("POST", "/watched", {{"delayMs", 200}}));  // reaches the back end after the list
        QCoro::Task<> refreshing = follows->refresh();
        QCoro::Task<> marking = follows->markWatched(QStringLiteral("vidR"));
        awaitTask(std::move(refreshing));
        // The refresh keeps the local mark even though the back end's list lacks it.
        QVERIFY(follows->watched.value().contains(QStringLiteral("vidR")));
        awaitTask(std::move(marking));
    }

    void markWatchedStaysWhenTheBackEndIsUnreachable()
    {
        // A truncated reply makes the POST fail as an HttpError.
        road->backend->addFault(fault("POST", "/watched", {{"truncate", true}}));
        // Captures stderr while in scope; its text is read before the assertions.
        StderrCapture log;
        awaitTask(follows->markWatched(QStringLiteral("vidX")));
        const QString lines = log.text();
        QVERIFY(follows->watched.value().contains(QStringLiteral("vidX")));
        // This failure is only logged, so error stays empty and the id stays marked.
        QCOMPARE(follows->error.value(), std::optional<QString>());
        QVERIFY2(lines.startsWith(QStringLiteral("markWatched failed (non-fatal): HttpError: ")), qPrintable(lines));
    }

    void clearEmptiesAndDropsLateResults()
    {
        awaitTask(follows->load());
        awaitTask(follows->markWatched(QStringLiteral("v1")));
        // Puts an error in place, so clear has something to empty.
        road->backend->addFault(fault("GET", "/channels", {{"status", 500}}));
        awaitTask(follows->refresh());
        QVERIFY(follows->error.value());

        // The delayed load is still pending when clear runs.
        road->backend->addFault(fault("GET", "/channels", {{"delayMs", 100}}));
        QCoro::Task<> loading = follows->load();
        follows->clear();
        QCOMPARE(follows->channels.value(), QList<DefaultChannel>());
        QCOMPARE(follows->watched.value(), QSet<QString>());
        QCOMPARE(follows->error.value(), std::optional<QString>());
        QCOMPARE(follows->loading.value(), true);  // clear does not touch it
        // When the late load finishes, its list is dropped rather than stored, and loading returns
        // to false.
        awaitTask(std::move(loading));
        QCOMPARE(follows->channels.value(), QList<DefaultChannel>());  // the signed-out user's list is not stored
        QCOMPARE(follows->loading.value(), false);

        int changes = 0;
        follows->channels.addListener([&](const QList<DefaultChannel> &) { ++changes; });
        follows->clear();  // the same empty list again: no change
        QCOMPARE(changes, 0);
    }

    void requestHandsOverTheBackEndsAnswer()
    {
        // A successful request hands back the back end's result, whose status is not empty.
        const ChannelRequestResult result = awaitTask(follows->request(QStringLiteral("@quietcircuit")));
        QVERIFY(!result.status.isEmpty());
        road->backend->addFault(fault("POST", "/requests", {{"status", 500}, {"message", "Later"}}));
        // A failed request rethrows to the caller instead of setting error, which stays empty.
        try {
            awaitTask(follows->request(QStringLiteral("@x")));
            QFAIL("no failure");
        } catch (const Exception &e) {
            QCOMPARE(e.toString(), QStringLiteral("ApiException(500): Later"));
        }
        QCOMPARE(follows->error.value(), std::optional<QString>());
    }

    void messages_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // message strips one leading "Exception: " only. The same prefix later in the text, an
        // ApiException text and a bare "Exception" without ": " are all kept as they are.
        QTest::newRow("leading") << "Exception: Not allowed"
                                 << "Not allowed";
        QTest::newRow("only once") << "Exception: Exception: x"
                                   << "Exception: x";
        QTest::newRow("later on") << "Bad state: Exception: x"
                                  << "Bad state: Exception: x";
        QTest::newRow("api") << "ApiException(404): Not here"
                             << "ApiException(404): Not here";
        QTest::newRow("bare") << "Exception"
                              << "Exception";
    }
    void messages()
    {
        QFETCH(QString, text);
        QTEST(FollowControllerTestAccess::message(text), "message");
    }
    void messagesOfErrors()
    {
        // For an exception_ptr, a plain Exception gives its message, and a StateError gives "Bad
        // state: " followed by its message.
        QCOMPARE(FollowControllerTestAccess::message(std::make_exception_ptr(Exception(QStringLiteral("Not allowed")))),
                 QStringLiteral("Not allowed"));
        QCOMPARE(FollowControllerTestAccess::message(std::make_exception_ptr(StateError(QStringLiteral("x")))),
                 QStringLiteral("Bad state: x"));
    }
};

// A GUI-less main: the tests need an event loop but no windows.
QTEST_GUILESS_MAIN(FollowControllerTest)
#include "follow_controller_test.moc"

/*
 * Exercises the messenger and method channels without a GUI: which values may cross, round trips
 * both ways, that calls and replies are always queued, every error code, first-answer-wins,
 * deferred answers and calls after the messenger is gone. Each test builds its own Messenger and a
 * pair of channels of the same name on opposite sides; call() spins the event loop until the reply
 * arrives.
 */
#include <QDateTime>
#include <QRect>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <optional>
#include <stdexcept>

#include "engine/method_channel.h"

using engine::ChannelSide;
using engine::Messenger;
using engine::MethodChannel;
using engine::MethodReply;
using engine::MethodResult;

namespace {

// reply keeps the latest reply and replies counts them, so a test can show extra answers never
// arrive.
struct Outcome {
    std::optional<MethodReply> reply;
    int replies = 0;
};

// Calls and waits for the reply (or two seconds).
std::shared_ptr<Outcome> call(MethodChannel &channel, const QString &method, const QVariant &arguments = {})
{
    // Shared so the reply callback keeps the outcome alive even if a reply comes after call() has
    // returned.
    auto outcome = std::make_shared<Outcome>();
    channel.invokeMethod(method, arguments, [outcome](const MethodReply &reply) {
        outcome->reply = reply;
        ++outcome->replies;
    });
    (void)QTest::qWaitFor([&] { return outcome->reply.has_value(); }, 2000);
    return outcome;
}

}  // namespace

class EngineMethodChannelTest : public QObject {
    Q_OBJECT
private slots:
    void isChannelValue_data();
    void isChannelValue();
    void roundTrip_data();
    void roundTrip();
    void callsAndRepliesAreQueued();
    void errors_data();
    void errors();
    void firstAnswerWins();
    void answerLater();
    void gone();
};

void EngineMethodChannelTest::isChannelValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("allowed");
    // An invalid variant and a nullptr variant both count as null.
    QTest::newRow("invalid") << QVariant() << true;
    QTest::newRow("nullptr") << QVariant::fromValue(nullptr) << true;
    QTest::newRow("bool") << QVariant(true) << true;
    QTest::newRow("int") << QVariant(-3) << true;
    QTest::newRow("uint") << QVariant(3u) << true;
    // 2 to the power 40 does not fit in int, so this shows 64-bit integers pass.
    QTest::newRow("int64") << QVariant(qint64(1) << 40) << true;
    QTest::newRow("double") << QVariant(2.5) << true;
    QTest::newRow("text") << QVariant(QStringLiteral("ü")) << true;
    QTest::newRow("bytes") << QVariant(QByteArray("\0\1", 2)) << true;
    QTest::newRow("nested") << QVariant(QVariantMap{{"a", QVariantList{1, "x", QVariantMap{{"b", QVariant()}}}}})
                            << true;
    QTest::newRow("rect") << QVariant(QRect(1, 2, 3, 4)) << false;
    QTest::newRow("date") << QVariant(QDateTime::currentDateTimeUtc()) << false;
    QTest::newRow("object") << QVariant::fromValue(static_cast<QObject *>(this)) << false;
    // QStringList has its own meta type rather than QVariantList, so it is rejected although each
    // item is text.
    QTest::newRow("string list") << QVariant(QStringList{"a"}) << false;
    // One bad element rejects the whole list; the row below checks the same for a value two maps
    // deep.
    QTest::newRow("list with url") << QVariant(QVariantList{1, QUrl("https://x.example")}) << false;
    QTest::newRow("map with date") << QVariant(QVariantMap{{"k", QVariantMap{{"d", QDateTime()}}}}) << false;
}

void EngineMethodChannelTest::isChannelValue()
{
    QFETCH(QVariant, value);
    QFETCH(bool, allowed);
    QCOMPARE(engine::isChannelValue(value), allowed);
}

void EngineMethodChannelTest::roundTrip_data()
{
    QTest::addColumn<bool>("fromApp");
    QTest::addColumn<QVariant>("arguments");
    const QVariant map = QVariantMap{{"name", "ä"}, {"list", QVariantList{1, 2.5, true, QVariant()}}};
    QTest::newRow("app to plug-in, map") << true << map;
    QTest::newRow("plug-in to app, map") << false << map;
    // An invalid QVariant as arguments comes back unchanged inside the echo map.
    QTest::newRow("app to plug-in, none") << true << QVariant();
    QTest::newRow("plug-in to app, bytes") << false << QVariant(QByteArray("\xff\x00", 2));
}

void EngineMethodChannelTest::roundTrip()
{
    QFETCH(bool, fromApp);
    QFETCH(QVariant, arguments);
    Messenger messenger;
    MethodChannel app(&messenger, "test/echo", ChannelSide::app);
    MethodChannel plugin(&messenger, "test/echo", ChannelSide::plugin);
    // The reference swap lets one test body cover both directions.
    MethodChannel &callee = fromApp ? plugin : app;
    MethodChannel &caller = fromApp ? app : plugin;
    QString seenMethod;
    callee.setMethodCallHandler([&](const QString &method, const QVariant &args, MethodResult result) {
        seenMethod = method;
        // The arguments are wrapped so the comparison below shows they arrived unchanged.
        result.success(QVariantMap{{"echo", args}});
    });
    const auto outcome = call(caller, "echo", arguments);
    QVERIFY(outcome->reply);
    QVERIFY2(outcome->reply->ok, qPrintable(outcome->reply->errorMessage));
    QCOMPARE(seenMethod, QStringLiteral("echo"));
    QCOMPARE(outcome->reply->value, QVariant(QVariantMap{{"echo", arguments}}));
}

void EngineMethodChannelTest::callsAndRepliesAreQueued()
{
    Messenger messenger;
    MethodChannel plugin(&messenger, "test/q", ChannelSide::plugin);
    MethodChannel app(&messenger, "test/q", ChannelSide::app);
    bool handled = false;
    bool replied = false;
    plugin.setMethodCallHandler([&](const QString &, const QVariant &, MethodResult result) {
        handled = true;
        // success() only queues the reply, so replied is still false on the next line.
        result.success(1);
        QVERIFY(!replied);  // not delivered from inside the handler
    });
    app.invokeMethod("m", {}, [&](const MethodReply &) { replied = true; });
    // Right after invokeMethod nothing has run: the call and its reply both wait for the event
    // loop, which QTRY_VERIFY spins.
    QVERIFY(!handled);
    QVERIFY(!replied);
    QTRY_VERIFY(replied);
    QVERIFY(handled);

    // An immediate error is queued as well.
    bool errorReplied = false;
    // QRect may not cross, so send() fails before queuing, yet the error reply is still deferred.
    app.invokeMethod("m", QVariant(QRect()), [&](const MethodReply &) { errorReplied = true; });
    QVERIFY(!errorReplied);
    QTRY_VERIFY(errorReplied);
}

void EngineMethodChannelTest::errors_data()
{
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QVariant>("arguments");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    // The message column is a piece of text the error message must contain.
    QTest::newRow("unknown channel") << "none" << QVariant() << "channel-not-found"
                                     << "test/err";
    // The handler sits on the caller's own app side, but calls go only to the plug-in side, so the
    // channel is not found.
    QTest::newRow("only the caller's side") << "own side" << QVariant() << "channel-not-found"
                                            << "test/err";
    QTest::newRow("removed handler") << "removed" << QVariant() << "channel-not-found"
                                     << "test/err";
    QTest::newRow("not implemented") << "not implemented" << QVariant() << "not-implemented"
                                     << "\"doIt\"";
    QTest::newRow("bad arguments") << "success" << QVariant(QVariantList{QDateTime()}) << "bad-arguments"
                                   << "\"doIt\"";
    QTest::newRow("handler's own error") << "error" << QVariant() << "my-code"
                                         << "it went wrong";
    // "drop" returns without answering; releasing the last MethodResult copy then replies
    // "no-reply".
    QTest::newRow("no answer") << "drop" << QVariant() << "no-reply"
                               << "\"doIt\"";
    // The bad-result message names the rejected value's type.
    QTest::newRow("bad result") << "bad result" << QVariant() << "bad-result"
                                << "QRect";
    QTest::newRow("handler throws") << "throw" << QVariant() << "handler-failed"
                                    << "boom";
}

void EngineMethodChannelTest::errors()
{
    QFETCH(QString, handler);
    QFETCH(QVariant, arguments);
    QFETCH(QString, code);
    QFETCH(QString, message);
    Messenger messenger;
    MethodChannel app(&messenger, "test/err", ChannelSide::app);
    MethodChannel plugin(&messenger, "test/err", ChannelSide::plugin);
    bool called = false;
    // Handler names not tested below, such as "drop", answer nothing; "removed" never runs because
    // its handler is cleared before the call.
    auto handle = [&](const QString &, const QVariant &, MethodResult result) {
        called = true;
        if (handler == "not implemented")
            result.notImplemented();
        else if (handler == "success")
            result.success();
        else if (handler == "error")
            result.error("my-code", "it went wrong", QVariantMap{{"detail", 7}});
        else if (handler == "bad result")
            result.success(QRect(1, 2, 3, 4));
        else if (handler == "throw")
            throw std::runtime_error("boom");
    };
    if (handler == "own side")
        app.setMethodCallHandler(handle);
    else if (handler != "none")
        plugin.setMethodCallHandler(handle);
    // Registering and then clearing leaves the same lookup result as never registering.
    if (handler == "removed")
        plugin.setMethodCallHandler({});

    const auto outcome = call(app, "doIt", arguments);
    QVERIFY(outcome->reply);
    QVERIFY(!outcome->reply->ok);
    QCOMPARE(outcome->reply->errorCode, code);
    QVERIFY2(outcome->reply->errorMessage.contains(message), qPrintable(outcome->reply->errorMessage));
    // Bad arguments are turned away in send(), so the handler never runs.
    if (code == "bad-arguments")
        QVERIFY(!called);
    // Details that are channel values pass through unchanged.
    if (code == "my-code")
        QCOMPARE(outcome->reply->errorDetails, QVariant(QVariantMap{{"detail", 7}}));
}

void EngineMethodChannelTest::firstAnswerWins()
{
    Messenger messenger;
    MethodChannel app(&messenger, "test/first", ChannelSide::app);
    MethodChannel plugin(&messenger, "test/first", ChannelSide::plugin);
    plugin.setMethodCallHandler([](const QString &, const QVariant &, MethodResult result) {
        // The copy shares the State, so its answer also counts for result and both later answers
        // are ignored.
        MethodResult copy = result;
        copy.success("first");
        result.error("late", "ignored");
        result.success("also ignored");
    });
    const auto outcome = call(app, "m");
    // The extra wait gives any second reply time to arrive before the count is checked.
    QTest::qWait(20);
    QCOMPARE(outcome->replies, 1);
    QVERIFY(outcome->reply->ok);
    QCOMPARE(outcome->reply->value, QVariant("first"));
}

void EngineMethodChannelTest::answerLater()
{
    Messenger messenger;
    MethodChannel app(&messenger, "test/later", ChannelSide::app);
    MethodChannel plugin(&messenger, "test/later", ChannelSide::plugin);
    plugin.setMethodCallHandler([&](const QString &, const QVariant &args, MethodResult result) {
        // The timer lambda holds a copy of the handle, keeping the State alive so neither the
        // answer nor the "no-reply" fallback happens until it fires 30 ms later.
        QTimer::singleShot(30, &messenger, [result, args] { result.success(args); });
    });
    // call() waits up to two seconds, well beyond the 30 ms delay.
    const auto outcome = call(app, "m", 5);
    QVERIFY(outcome->reply && outcome->reply->ok);
    QCOMPARE(outcome->reply->value, QVariant(5));
    QCOMPARE(outcome->replies, 1);
}

void EngineMethodChannelTest::gone()
{
    auto *messenger = new Messenger();
    MethodChannel app(messenger, "test/gone", ChannelSide::app);
    MethodChannel plugin(messenger, "test/gone", ChannelSide::plugin);
    bool replied = false;
    plugin.setMethodCallHandler([](const QString &, const QVariant &, MethodResult result) { result.success(); });
    // A call still queued when the messenger goes is dropped.
    app.invokeMethod("m", {}, [&](const MethodReply &) { replied = true; });
    // The queued call had the messenger as its context, so deleting the messenger discards it: the
    // handler never runs and no reply comes.
    delete messenger;
    QTest::qWait(20);
    QVERIFY(!replied);

    // The channels' QPointer is null now, so invokeMethod answers "channel-not-found" itself
    // through the application object.
    const auto outcome = call(app, "m");
    QVERIFY(outcome->reply);
    QCOMPARE(outcome->reply->errorCode, QStringLiteral("channel-not-found"));
}

// Runs the tests under a QCoreApplication, since nothing here needs a window.
QTEST_GUILESS_MAIN(EngineMethodChannelTest)
#include "engine_method_channel_test.moc"

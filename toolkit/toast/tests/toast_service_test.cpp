/*
 * Runs ToastService against a FakeNotificationServer on a private D-Bus daemon, rebuilt for each
 * test in init and torn down in cleanup. The tests check what reaches the server's Notify call:
 * summary, escaped body, action list, hints and timeout. They also check that capabilities are
 * requested once per server owner and that a repeated id replaces its notification. Finally, only
 * action signals from the current owner, for notifications still open and for known actions, may
 * reach the activation callback. The round counter keeps connection names unique across tests and
 * across rebuilt services.
 */
#include "errors/exception.h"
#include "support/await.h"
#include "support/fake_notification_server.h"
#include "support/private_bus.h"
#include "toast/toast_service.h"

#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {
// One recorded callback, holding the payload and the action id as the service passed them.
struct Activation {
    std::optional<QString> payload;
    std::optional<QString> actionId;
};

// Uses markup-like characters in the body, an image path containing a space, two buttons and a
// scenario, so every field is exercised.
ToastContent sample(const QString &title = QStringLiteral("Channel is LIVE"))
{
    ToastContent c;
    c.title = title;
    c.body = QStringLiteral("Live since 14:03 · <b>&</b>");
    c.launchArguments = QStringLiteral("{\"launch\":1}");
    c.heroImagePath = QStringLiteral("/tmp/some dir/thumb.jpg");
    c.heroImageAlt = QStringLiteral("Video thumbnail");
    c.buttons = {{QStringLiteral("watch"), QStringLiteral("Watch"), QStringLiteral("{\"w\":1}")},
                 {QStringLiteral("dismiss"), QStringLiteral("Dismiss"), QStringLiteral("{\"d\":1}")}};
    c.scenario = QStringLiteral("reminder");
    return c;
}

// Waits until everything `bus` sent so far has passed the daemon.
void flush(QDBusConnection &bus)
{
    // The call blocks until its reply arrives; the returned id is ignored.
    bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                            QStringLiteral("/org/freedesktop/DBus"),
                                            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
}
}  // namespace

class ToastServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<FakeNotificationServer> server;
    std::unique_ptr<ToastService> toasts;
    QList<Activation> activations;
    // Incremented for each test and each rebuilt service, so no connection name is ever reused on
    // the bus.
    int round = 0;

    // In round 3, for example, the client connects as "client3".
    QDBusConnection connection(const QString &name) { return bus->connect(name + QString::number(round)); }

private slots:
    void init()
    {
        ++round;
        bus = std::make_unique<PrivateBus>();
        QVERIFY2(bus->isRunning(), qPrintable(bus->error()));
        server = std::make_unique<FakeNotificationServer>(connection(QStringLiteral("server")));
        QVERIFY(server->start());
        toasts = std::make_unique<ToastService>(connection(QStringLiteral("client")));
        activations.clear();
        QVERIFY(toasts->initialize(QStringLiteral("Vantorel"), QStringLiteral("Tarvik.Vantorel"),
                                   QStringLiteral("12345678-9abc-def0-1234-56789abcdef0"), QString(),
                                   [this](const std::optional<QString> &p, const std::optional<QString> &a) {
                                       // Records every activation the service forwards, for the
                                       // tests to inspect afterwards.
                                       activations << Activation{p, a};
                                   }));
    }
    void cleanup()
    {
        // Objects are destroyed in reverse order of creation: the service before the server, and
        // both before the bus they use.
        toasts.reset();
        server.reset();
        bus.reset();
    }

    void notifyCarriesTheToast()
    {
        awaitTask(toasts->show(42, sample()));
        QCOMPARE(server->notifications.size(), 1);
        const auto &n = server->notifications.first();
        QCOMPARE(n.appName, QStringLiteral("Vantorel"));
        QCOMPARE(n.replacesId, 0u);
        QCOMPARE(n.appIcon, QString());
        QCOMPARE(n.summary, QStringLiteral("Channel is LIVE"));
        QCOMPARE(n.body, QStringLiteral("Live since 14:03 · &lt;b&gt;&amp;&lt;/b&gt;"));  // the server reads markup
        // Actions go as id/label pairs: first the default action with an empty label, then one
        // pair per button.
        QCOMPARE(n.actions, (QStringList{"default", "", "watch", "Watch", "dismiss", "Dismiss"}));
        // The image is sent as a percent-encoded file URL, so the space in the folder name is
        // encoded.
        QCOMPARE(n.hints.value("image-path").toString(),
                 QUrl::fromLocalFile("/tmp/some dir/thumb.jpg").toString(QUrl::FullyEncoded));
        QVERIFY(n.hints.value("image-path").toString().startsWith("file:///"));
        QVERIFY(!n.hints.contains("suppress-sound"));
        QVERIFY(!n.hints.contains("desktop-entry"));
        // The timeout here is 0; the test that changes the capabilities and clears the scenario
        // expects -1.
        QCOMPARE(n.expireTimeout, 0);
        // Our id 42 maps to the id the server returned for the notification.
        QCOMPARE(toasts->serverIdFor(42), n.id);
    }

    // The capabilities are read once and hold for every toast after, however many.
    void everyToastKeepsItsButtonsAndEscaping()
    {
        for (quint32 id = 1; id <= 5; ++id)
            awaitTask(toasts->show(id, sample(QStringLiteral("Channel %1").arg(id))));
        // Five shows but only one capabilities request, because the answer is kept for later
        // shows.
        QCOMPARE(server->capabilityRequests, 1);
        QCOMPARE(server->notifications.size(), 5);
        for (const auto &n : std::as_const(server->notifications)) {
            QCOMPARE(n.actions, (QStringList{"default", "", "watch", "Watch", "dismiss", "Dismiss"}));
            QCOMPARE(n.body, QStringLiteral("Live since 14:03 · &lt;b&gt;&amp;&lt;/b&gt;"));
        }
    }

    void contentFollowsCapabilitiesAndOptions()
    {
        // With only "body", there are no actions and no body-markup, so buttons are dropped and
        // the body is not escaped.
        server->capabilities = {QStringLiteral("body")};
        ToastContent c = sample();
        c.silent = true;
        c.heroImagePath.clear();
        c.scenario.clear();
        // The desktop entry is set after initialize and is sent as a hint.
        toasts->setDesktopEntry(QStringLiteral("com.tarvik.vantorel"));
        awaitTask(toasts->show(1, c));
        awaitTask(toasts->show(2, c));
        QCOMPARE(server->capabilityRequests, 1);  // read once
        const auto &n = server->notifications.first();
        QCOMPARE(n.actions, QStringList());  // no buttons without "actions"
        QCOMPARE(n.body, c.body);            // no markup: sent as it is
        // silent becomes the suppress-sound hint; without silent the hint is left out entirely.
        QCOMPARE(n.hints.value("suppress-sound"), QVariant(true));
        QCOMPARE(n.hints.value("desktop-entry"), QVariant(QStringLiteral("com.tarvik.vantorel")));
        QVERIFY(!n.hints.contains("image-path"));
        QCOMPARE(n.expireTimeout, -1);
    }

    // Control characters never reach the bus (a NUL would cut the text there); line breaks stay.
    void controlCharactersAreRemoved_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sent");
        QTest::newRow("NUL in a name") << QStringLiteral("nul") + QChar(0) + QStringLiteral("name is LIVE")
                                       << QStringLiteral("nulname is LIVE");
        // Tab is a control character too, so it goes; ESC goes, but the printable "[31m" after it
        // stays.
        QTest::newRow("tab, escape, bell") << QStringLiteral("a\tb\x1b[31mc\a") << QStringLiteral("ab[31mc");
        QTest::newRow("DEL and C1") << QString::fromUtf16(u"x\u007fy\u0085z\u009f") << QStringLiteral("xyz");
        // Both CR LF and a lone CR become LF.
        QTest::newRow("line breaks") << QStringLiteral("one\ntwo\r\nthree\rfour")
                                     << QStringLiteral("one\ntwo\nthree\nfour");
        // Printable text outside ASCII passes unchanged in both modes.
        QTest::newRow("plain") << QString::fromUtf16(u"Caf\u00e9 \u2014 \u0645\u0631\u062d\u0628\u0627")
                               << QString::fromUtf16(u"Caf\u00e9 \u2014 \u0645\u0631\u062d\u0628\u0627");
    }
    void controlCharactersAreRemoved()
    {
        QFETCH(QString, text);
        QFETCH(QString, sent);
        // Each row runs with and without body-markup; no row holds <, > or &, so escaping does not
        // change the expected text.
        for (const bool markup : {true, false}) {
            server->capabilities =
                markup ? QStringList{"actions", "body", "body-markup"} : QStringList{"actions", "body"};
            // A new round and a new service for each mode, so the new capabilities are requested
            // instead of reused.
            ++round;
            toasts = std::make_unique<ToastService>(connection(QStringLiteral("client")));
            // Empty strings and no callback are accepted here.
            QVERIFY(toasts->initialize(QStringLiteral("Vantorel"), QString(), QString(), QString(), {}));
            ToastContent c = sample(text);
            c.body = text;
            c.buttons = {{QStringLiteral("watch"), text, QStringLiteral("{}")}};
            awaitTask(toasts->show(1, c));
            const auto &n = server->notifications.last();
            QCOMPARE(n.summary, sent);
            QCOMPARE(n.body, sent);
            // Index 3 is the button's label: 0 and 1 are the default action and its empty label,
            // and 2 is the button id.
            QCOMPARE(n.actions.value(3), sent);
        }
    }

    void sameIdReplacesItsToast()
    {
        awaitTask(toasts->show(7, sample("first")));
        awaitTask(toasts->show(8, sample("other")));
        awaitTask(toasts->show(7, sample("second")));
        QCOMPARE(server->notifications.size(), 3);
        QCOMPARE(server->notifications[1].replacesId, 0u);
        // Id 7 reuses the server id of its first notification, and the show for id 8 in between
        // does not change that.
        QCOMPARE(server->notifications[2].replacesId, server->notifications[0].id);
    }

    void activationsOfOurToasts_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("expected");
        // Clicking the toast itself gives the launch arguments; a button gives its own arguments.
        QTest::newRow("toast clicked") << "default"
                                       << "{\"launch\":1}";
        QTest::newRow("watch") << "watch"
                               << "{\"w\":1}";
        QTest::newRow("dismiss") << "dismiss"
                                 << "{\"d\":1}";
    }
    void activationsOfOurToasts()
    {
        QFETCH(QString, action);
        QFETCH(QString, expected);
        awaitTask(toasts->show(3, sample()));
        // The signal is emitted on the server's own connection, so its sender is the current
        // owner.
        server->emitActionInvoked(toasts->serverIdFor(3), action);
        QTRY_COMPARE(activations.size(), 1);
        QCOMPARE(activations[0].payload, std::optional<QString>(expected));
        // The callback receives the same string both as the payload and as the action id.
        QCOMPARE(activations[0].actionId, std::optional<QString>(expected));
    }

    void activationsNotOursAreIgnored()
    {
        awaitTask(toasts->show(3, sample()));
        const uint serverId = toasts->serverIdFor(3);
        QDBusConnection foreignBus = connection(QStringLiteral("foreign"));
        FakeNotificationServer foreign(foreignBus);
        foreign.emitActionInvoked(serverId, QStringLiteral("watch"));  // right id, wrong sender
        // Makes sure the foreign signal has been routed before the real ones are sent, so that
        // ignoring it is really tested.
        flush(foreignBus);
        server->emitActionInvoked(serverId + 100, QStringLiteral("watch"));  // id we never issued
        server->emitActionInvoked(serverId, QStringLiteral("no-such-button"));
        server->emitActionInvoked(serverId, QStringLiteral("default"));  // the one that counts
        QTRY_COMPARE(activations.size(), 1);
        // After the expected activation, a short wait gives any wrongly accepted signal time to
        // arrive before the count is checked again.
        QTest::qWait(50);
        QCOMPARE(activations.size(), 1);
        QCOMPARE(activations[0].payload, std::optional<QString>("{\"launch\":1}"));
    }

    void closedToastIsForgotten()
    {
        awaitTask(toasts->show(4, sample()));
        const uint serverId = toasts->serverIdFor(4);
        server->emitClosed(serverId);
        // The Closed signal arrives asynchronously, so the comparison retries.
        QTRY_COMPARE(toasts->serverIdFor(4), 0u);
        // An action for the closed notification must be ignored.
        server->emitActionInvoked(serverId, QStringLiteral("default"));
        awaitTask(toasts->show(4, sample()));
        // A replacesId of 0 shows the mapping was dropped on close, so the next show starts a new
        // notification.
        QCOMPARE(server->notifications.last().replacesId, 0u);
        QTest::qWait(50);
        QCOMPARE(activations.size(), 0);
    }

    void newServerOwnerStartsAfresh()
    {
        awaitTask(toasts->show(5, sample()));
        const uint oldId = toasts->serverIdFor(5);
        server.reset();  // gives the name up
        auto second = std::make_unique<FakeNotificationServer>(connection(QStringLiteral("second")));
        QVERIFY(second->start());
        // The service notices the change of owner and forgets the mapping for id 5.
        QTRY_COMPARE(toasts->serverIdFor(5), 0u);
        second->emitActionInvoked(oldId, QStringLiteral("default"));  // the new owner never issued it
        awaitTask(toasts->show(5, sample()));
        // The new owner is asked for its capabilities again.
        QCOMPARE(second->capabilityRequests, 1);
        QCOMPARE(second->notifications.last().replacesId, 0u);
        QTest::qWait(50);
        QCOMPARE(activations.size(), 0);
    }

    void failures()
    {
        ToastService uninitialised(connection(QStringLiteral("other")));
        // A service that was never initialised throws StateError on show.
        QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(uninitialised.show(1, sample())));
        // An empty first argument makes initialize return false.
        QVERIFY(!uninitialised.initialize(QString(), "a", "b", QString(), {}));

        server->failNotify = true;
        try {
            awaitTask(toasts->show(1, sample()));
            QFAIL("show did not fail");
        } catch (const Exception &e) {
            // The error text must mention that the server refused.
            QVERIFY2(e.toString().contains("refused"), qPrintable(e.toString()));
        }
        // With no server on the bus, show fails as well.
        server->stop();
        QVERIFY_THROWS_EXCEPTION(Exception, awaitTask(toasts->show(2, sample())));
    }

    void guidForm_data()
    {
        // Hex digits in either case with dashes at the standard places are accepted; braces, a
        // wrong length or a non-hex character are rejected.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ok") << "12345678-9abc-DEF0-1234-56789abcdef0" << true;
        QTest::newRow("braces") << "{12345678-9abc-def0-1234-56789abcdef0}" << false;
        QTest::newRow("short") << "12345678-9abc-def0-1234-56789abcdef" << false;
        QTest::newRow("not hex") << "1234567g-9abc-def0-1234-56789abcdef0" << false;
        QTest::newRow("empty") << "" << false;
    }
    void guidForm()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(ToastService::isValidGuid(text), valid);
    }
};

QTEST_GUILESS_MAIN(ToastServiceTest)
#include "toast_service_test.moc"

#include <QDesktopServices>
#include <QTest>
#include <QUrl>

#include <optional>

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "url_opener/url_opener_plugin.h"

// Stands in for the desktop's browser and mail client.
class Recorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

class UrlOpenerPluginTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_messenger = std::make_unique<engine::Messenger>();
        m_registrar = std::make_unique<engine::PluginRegistrar>("url_opener", m_messenger.get(), nullptr);
        registerUrlOpenerPlugin(m_registrar.get());
        m_recorder = std::make_unique<Recorder>();
        for (const char *scheme : {"http", "https", "mailto", "file", "javascript", "ftp"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), m_recorder.get(), "open");
    }
    void cleanup()
    {
        for (const char *scheme : {"http", "https", "mailto", "file", "javascript", "ftp"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        m_registrar.reset();
        m_messenger.reset();
    }

    void opensWebAndMailAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("https") << "https://www.youtube.com/watch?v=abc-_1";
        QTest::newRow("http") << "http://127.0.0.1:8080/watch?video=a%20b";
        QTest::newRow("upper-case scheme") << "HTTPS://example.test/";
        QTest::newRow("mailto") << "mailto:support@example.test?subject=Vantorel%20%E2%80%94%20Support";
    }

    void opensWebAndMailAddresses()
    {
        QFETCH(QString, address);
        const engine::MethodReply reply = call(QVariantMap{{"url", address}});
        QVERIFY2(reply.ok, qPrintable(reply.errorMessage));
        QCOMPARE(reply.value, QVariant(true));
        QCOMPARE(m_recorder->opened.size(), 1);
        QCOMPARE(m_recorder->opened[0], QUrl(address, QUrl::StrictMode));
    }

    void refusesOtherInput_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("code");
        QTest::newRow("file") << QVariant(QVariantMap{{"url", "file:///etc/passwd"}}) << "invalid-url";
        QTest::newRow("javascript") << QVariant(QVariantMap{{"url", "javascript:alert(1)"}}) << "invalid-url";
        QTest::newRow("ftp") << QVariant(QVariantMap{{"url", "ftp://example.test/x"}}) << "invalid-url";
        QTest::newRow("relative") << QVariant(QVariantMap{{"url", "/watch?v=1"}}) << "invalid-url";
        QTest::newRow("no host") << QVariant(QVariantMap{{"url", "https://"}}) << "invalid-url";
        QTest::newRow("empty mailto") << QVariant(QVariantMap{{"url", "mailto:"}}) << "invalid-url";
        QTest::newRow("empty") << QVariant(QVariantMap{{"url", ""}}) << "invalid-url";
        QTest::newRow("bad characters") << QVariant(QVariantMap{{"url", "https://exa mple.test/"}}) << "invalid-url";
        QTest::newRow("option-like") << QVariant(QVariantMap{{"url", "--help"}}) << "invalid-url";
        QTest::newRow("url a number") << QVariant(QVariantMap{{"url", 5}}) << "bad-arguments";
        QTest::newRow("no map") << QVariant(QString("https://example.test/")) << "bad-arguments";
        QTest::newRow("nothing") << QVariant() << "bad-arguments";
    }

    void refusesOtherInput()
    {
        QFETCH(QVariant, arguments);
        QFETCH(QString, code);
        const engine::MethodReply reply = call(arguments);
        QVERIFY(!reply.ok);
        QCOMPARE(reply.errorCode, code);
        QVERIFY(!reply.errorMessage.isEmpty());
        QVERIFY(m_recorder->opened.isEmpty());
    }

    void desktopRefusalIsAResult()
    {
        // Under the offscreen platform nothing opens an address without a handler.
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        const engine::MethodReply reply = call(QVariantMap{{"url", "mailto:someone@example.test"}});
        QVERIFY(!reply.ok);
        QCOMPARE(reply.errorCode, QStringLiteral("cannot-open"));
        QVERIFY(reply.errorMessage.contains("mailto:someone@example.test"));
    }

    void unknownMethod()
    {
        engine::MethodChannel channel(m_messenger.get(), "vantorel/url_opener", engine::ChannelSide::App);
        std::optional<engine::MethodReply> reply;
        channel.invokeMethod("launch", QVariantMap{{"url", "https://example.test/"}}, [&](const engine::MethodReply &r) { reply = r; });
        QTRY_VERIFY(reply.has_value());
        QCOMPARE(reply->errorCode, QStringLiteral("not-implemented"));
    }

private:
    engine::MethodReply call(const QVariant &arguments)
    {
        engine::MethodChannel channel(m_messenger.get(), "vantorel/url_opener", engine::ChannelSide::App);
        std::optional<engine::MethodReply> reply;
        channel.invokeMethod("openUrl", arguments, [&](const engine::MethodReply &r) { reply = r; });
        if (!QTest::qWaitFor([&] { return reply.has_value(); }, 2000))
            return {};
        return *reply;
    }

    std::unique_ptr<engine::Messenger> m_messenger;
    std::unique_ptr<engine::PluginRegistrar> m_registrar;
    std::unique_ptr<Recorder> m_recorder;
};

QTEST_MAIN(UrlOpenerPluginTest)
#include "url_opener_plugin_test.moc"

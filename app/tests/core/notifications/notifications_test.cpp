/*
 * Tests the local notification path from AlertNotification to toast and back. LocalNotifier hashes
 * a toast id, builds JSON payload and button arguments, and sends toasts through ToastService to a
 * FakeNotificationServer on a private bus. It turns responses back into alerts that
 * AppNotificationService forwards to its tap handler. NotificationImage fetches thumbnails from an
 * ImageHost, validates them and caches them in privateTempDir. Every test gets a new bus, server,
 * toast client, notifier and service, with prefs reset and the temp folder emptied. The tests also
 * cover sound prefs, gating of test alerts by an observable flag, one toast per channel, and
 * errors.
 */
#include "build_settings/build_settings.h"
#include "core/notifications/app_notification_service.h"
#include "core/notifications/local_notifier.h"
#include "core/notifications/notification_image.h"
#include "core/notifications/notification_prefs.h"
#include "temp_dir/private_temp_dir.h"
#include "errors/exception.h"
#include "settings/settings_store.h"
#include "support/image_host.h"
#include "support/await.h"
#include "support/file_mode.h"
#include "support/fake_notification_server.h"
#include "support/private_bus.h"
#include "toast/toast_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <sys/stat.h>

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// Every alert gets the same title and body; only the channel, video and kind vary, and kind
// defaults to live.
AlertNotification alert(std::optional<QString> channelId, std::optional<QString> videoId,
                        QString kind = QStringLiteral("live"))
{
    AlertNotification a;
    a.title = QStringLiteral("Sample Channel is LIVE");
    a.body = QStringLiteral("Live since 14:03 (12m ago) · Evening stream");
    a.channelId = std::move(channelId);
    a.videoId = std::move(videoId);
    a.kind = std::move(kind);
    return a;
}
// Shorthands for optional column values: none() is absent, and text() gives a present value,
// possibly empty.
std::optional<QString> none() { return std::nullopt; }
std::optional<QString> text(const char *t) { return QString::fromUtf8(t); }

}  // namespace

// Lets tests feed a raw payload and action id straight into LocalNotifier::handleResponse, without
// going through a server signal.
struct LocalNotifierTestAccess {
    static void handleResponse(LocalNotifier &n, const std::optional<QString> &payload,
                               const std::optional<QString> &actionId)
    {
        n.handleResponse(payload, actionId);
    }
};

class NotificationsTest : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    // Serves replies keyed by video id and records the request paths, so tests can assert on what
    // was downloaded.
    ImageHost images;
    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<FakeNotificationServer> server;
    std::unique_ptr<ToastService> toasts;
    // Passed by reference to LocalNotifier and read at show time; while it is false, alerts marked
    // isTest are dropped.
    Observable<bool> testBuilds{false};
    std::unique_ptr<LocalNotifier> notifier;
    std::unique_ptr<AppNotificationService> service;
    // Every alert the service hands to its tap handler, in arrival order.
    QList<AlertNotification> taps;
    int round = 0;

    // The cache path NotificationImage uses for a video id, so tests can read or plant the file
    // directly.
    QString cacheFile(const QString &id) const { return NotificationImage::cachePathFor(id); }

private slots:
    void initTestCase()
    {
        // Sets up the temporary home and image host once for the whole run;
        // temporaryFolderIsPrivate relies on the private temp folder then lying under home's cache
        // folder.
        QVERIFY(useForToasts(home, images));
        // Points the settings store at a file inside the temporary home, so pref writes made by
        // tests stay there.
        SettingsStore::setInstancePath(home.filePath(QStringLiteral("settings.json")));
    }

    void init()
    {
        // Each test uses new connection names, server1/client1, then server2/client2, and so on.
        ++round;
        bus = std::make_unique<PrivateBus>();
        QVERIFY2(bus->isRunning(), qPrintable(bus->error()));
        server = std::make_unique<FakeNotificationServer>(bus->connect(QStringLiteral("server%1").arg(round)));
        QVERIFY(server->start());
        toasts = std::make_unique<ToastService>(bus->connect(QStringLiteral("client%1").arg(round)));
        // Reset because testAlertsFollowTheFlag leaves the flag set to true.
        testBuilds.set(false);
        notifier = std::make_unique<LocalNotifier>(*toasts, testBuilds);
        // The service wraps the notifier by reference, which is why cleanup destroys the service
        // first.
        service = std::make_unique<AppNotificationService>(*notifier);
        taps.clear();
        service->setOnTap([this](const AlertNotification &a) { taps << a; });
        // Clears a sound-off setting left by soundOffIsSilent, so later toasts are not silent.
        NotificationPrefs::resetInstance();
        images.replies.clear();
        images.requests.clear();
        // Empties the thumbnail cache, since several tests count the files in the folder or expect
        // a fresh download.
        QDir(privateTempDir()).removeRecursively();
    }
    void cleanup()
    {
        // Destroys objects in the reverse order of creation, each dependent before the object it
        // refers to.
        service.reset();
        notifier.reset();
        toasts.reset();
        server.reset();
        bus.reset();
    }

    void toastIds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("id");
        // Fixed expected outputs of hashId; the test checks the value and that it lies in the
        // allowed range.
        QTest::newRow("abc") << "abc" << 756227931u;
        // An empty string does not give 0; it gives 1, the bottom of the range.
        QTest::newRow("empty counts as 1") << "" << 1u;
        QTest::newRow("channel id") << "UCabc123" << 239853709u;
        QTest::newRow("non-ASCII") << QString::fromUtf8("é") << 1028356693u;
        // One emoji is two UTF-16 units; the row pins the id for that input.
        QTest::newRow("surrogate pair") << QString::fromUtf8("😀") << 472421242u;
        QTest::newRow("long") << QString(1000, QLatin1Char('a')) << 183752795u;
    }
    void toastIds()
    {
        QFETCH(QString, text);
        QFETCH(uint, id);
        QCOMPARE(LocalNotifier::hashId(text), id);
        // Every id lies between 1 and 1073741823, which is 2^30 − 1.
        QVERIFY(id >= 1 && id <= 1073741823u);
    }

    void toastIdComesFromChannelOrTitle()
    {
        // When a channel id is present it is hashed, so "abc" gives the same id as hashId("abc").
        AlertNotification a = alert(text("abc"), none());
        QCOMPARE(LocalNotifier::toastIdFor(a), 756227931u);
        a.channelId = QString();
        // A present but empty channel id does not fall back to the title; it hashes to 1 like the
        // empty string.
        QCOMPARE(LocalNotifier::toastIdFor(a), 1u);  // an empty channel id is hashed too
        a.channelId.reset();
        a.title = QStringLiteral("abc");
        // Only when the channel id is absent is the title hashed instead; the title "abc" gives
        // the same id.
        QCOMPARE(LocalNotifier::toastIdFor(a), 756227931u);
    }

    void payloadAndButtonArguments()
    {
        AlertNotification a = alert(text("UC1"), none(), QStringLiteral("newVideo"));
        // The quote, backslash and newline check JSON escaping; the middle dot passes through
        // unescaped.
        a.title = QStringLiteral("Quote \" and \\ and \n · end");
        // The payload holds all five fields in a fixed order, with an absent video written as JSON
        // null.
        QCOMPARE(LocalNotifier::payloadFor(a),
                 QStringLiteral("{\"title\":\"Quote \\\" and \\\\ and \\n · end\","
                                "\"body\":\"Live since 14:03 (12m ago) · Evening stream\","
                                "\"channelId\":\"UC1\",\"videoId\":null,\"kind\":\"newVideo\"}"));
        a.videoId = QStringLiteral("vid-1");
        // Watch arguments carry only videoId, kind and _action, so a watch tap comes back with an
        // empty title and no channel.
        QCOMPARE(LocalNotifier::watchArgumentsFor(a),
                 QStringLiteral("{\"videoId\":\"vid-1\",\"kind\":\"newVideo\",\"_action\":\"watch\"}"));
        QCOMPARE(LocalNotifier::dismissArguments(), QStringLiteral("{\"_action\":\"dismiss\"}"));
    }

    void handleResponse_data()
    {
        QTest::addColumn<std::optional<QString>>("payload");
        QTest::addColumn<std::optional<QString>>("actionId");
        QTest::addColumn<bool>("tapped");
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::optional<QString>>("channelId");
        QTest::addColumn<std::optional<QString>>("videoId");
        QTest::addColumn<QString>("kind");

        // One full alert supplies the payload, watch and dismiss strings reused across the rows.
        AlertNotification full = alert(text("UC1"), text("vid1"), QStringLiteral("upcoming"));
        const QString payload = LocalNotifier::payloadFor(full);
        const QString watch = LocalNotifier::watchArgumentsFor(full);
        const QString dismiss = LocalNotifier::dismissArguments();
        // A plain toast click delivers the payload as both payload and action id, and every field
        // is recovered.
        QTest::newRow("toast click") << std::optional(payload) << std::optional(payload) << true << full.title
                                     << text("UC1") << text("vid1") << "upcoming";
        QTest::newRow("watch") << std::optional(watch) << std::optional(watch) << true << "" << none() << text("vid1")
                               << "upcoming";
        QTest::newRow("dismiss") << std::optional(dismiss) << std::optional(dismiss) << false << "" << none() << none()
                                 << "";
        // An action id of "dismiss" overrides a full payload: no tap.
        QTest::newRow("action id dismiss")
            << std::optional(payload) << text("dismiss") << false << "" << none() << none() << "";
        QTest::newRow("no action id") << std::optional(payload) << none() << true << full.title << text("UC1")
                                      << text("vid1") << "upcoming";
        // A payload without kind is read as kind "live".
        QTest::newRow("kind absent") << text("{\"videoId\":\"v\"}") << none() << true << "" << none() << text("v")
                                     << "live";
        QTest::newRow("nulls") << text("{\"title\":null,\"channelId\":null,\"videoId\":null,\"kind\":null}") << none()
                               << true << "" << none() << none() << "live";
        // Values of the wrong JSON type are treated as absent, and the tap still happens.
        QTest::newRow("wrong kinds read as absent") << text("{\"title\":5,\"videoId\":[1],\"kind\":true}") << none()
                                                    << true << "" << none() << none() << "live";
        // Text that is not a JSON object is dropped: plain text, arrays, bare strings, empty text
        // or no payload at all.
        QTest::newRow("not JSON") << text("watch me") << text("watch me") << false << "" << none() << none() << "";
        QTest::newRow("JSON array") << text("[1,2]") << none() << false << "" << none() << none() << "";
        QTest::newRow("JSON text") << text("\"x\"") << none() << false << "" << none() << none() << "";
        QTest::newRow("empty") << text("") << text("") << false << "" << none() << none() << "";
        QTest::newRow("none") << none() << none() << false << "" << none() << none() << "";
    }
    void handleResponse()
    {
        QFETCH(std::optional<QString>, payload);
        QFETCH(std::optional<QString>, actionId);
        QFETCH(bool, tapped);
        LocalNotifierTestAccess::handleResponse(*notifier, payload, actionId);
        QCOMPARE(taps.size(), tapped ? 1 : 0);
        if (!tapped)
            return;
        const AlertNotification &a = taps.first();
        QTEST(a.title, "title");
        QTEST(a.channelId, "channelId");
        QTEST(a.videoId, "videoId");
        QTEST(a.kind, "kind");
        // isTest is never taken from a response, so a tap always comes back as a real alert.
        QCOMPARE(a.isTest, false);
    }

    void noHandlerDropsClicks()
    {
        // This notifier has no service attached and so no tap handler; handleResponse must simply
        // drop the click.
        LocalNotifier bare(*toasts, testBuilds);
        LocalNotifierTestAccess::handleResponse(bare, LocalNotifier::payloadFor(alert(text("c"), text("v"))),
                                                std::nullopt);  // nothing to call: no crash
        QCOMPARE(taps.size(), 0);
    }

    void showSendsTheToast()
    {
        // A 480×360 JPEG served for the video id, which must end up byte for byte in the cache
        // file.
        const QByteArray jpeg = imageBytes(480, 360, "JPEG");
        images.replies.insert(QStringLiteral("vid_1-A"), {200, jpeg});
        const AlertNotification a = alert(text("UC1"), text("vid_1-A"));
        awaitTask(notifier->show(a));
        QCOMPARE(server->notifications.size(), 1);
        const auto &n = server->notifications.first();
        QCOMPARE(n.appName, QStringLiteral("Vantorel"));
        QCOMPARE(n.summary, a.title);
        QCOMPARE(n.body, a.body);
        // Actions come in key/label pairs: the default action has an empty label, followed by
        // Watch and Dismiss buttons.
        QCOMPARE(n.actions, (QStringList{"default", "", "watch", "Watch", "dismiss", "Dismiss"}));
        const QString thumb = cacheFile(QStringLiteral("vid_1-A"));
        // The image-path hint is the cache file turned into a fully encoded file URL.
        QCOMPARE(n.hints.value("image-path").toString(), QUrl::fromLocalFile(thumb).toString(QUrl::FullyEncoded));
        QVERIFY(!n.hints.contains("suppress-sound"));
        QFile f(thumb);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), jpeg);
        // The cached thumbnail is readable by the owner only.
        QCOMPARE(fileMode(thumb), 0600);
        // ToastService remembers which server id belongs to the local toast id, which is how later
        // clicks are matched.
        QCOMPARE(toasts->serverIdFor(LocalNotifier::toastIdFor(a)), n.id);
    }

    void alertWithoutVideoHasOnlyDismissAndNoImage()
    {
        awaitTask(notifier->show(alert(text("UC1"), none())));
        const auto &n = server->notifications.first();
        // Without a video there is no Watch button and no image hint.
        QCOMPARE(n.actions, (QStringList{"default", "", "dismiss", "Dismiss"}));
        QVERIFY(!n.hints.contains("image-path"));
        // No video id means no thumbnail request at all.
        QVERIFY(images.requests.isEmpty());
    }

    void soundOffIsSilent()
    {
        // With sound off, the toast carries suppress-sound set to true; otherwise that hint is
        // left out, as showSendsTheToast checks.
        awaitTask(NotificationPrefs::instance().setSoundEnabled(false));
        awaitTask(notifier->show(alert(text("UC1"), none())));
        QCOMPARE(server->notifications.first().hints.value("suppress-sound"), QVariant(true));
    }

    void testAlertsFollowTheFlag()
    {
        images.replies.insert(QStringLiteral("t1"), {200, QByteArray("X")});
        AlertNotification a = alert(text("UC1"), text("t1"));
        a.isTest = true;
        awaitTask(notifier->show(a));
        // A test alert with the flag off sends nothing, downloads nothing and does not even
        // initialise the notifier.
        QCOMPARE(server->notifications.size(), 0);
        QVERIFY(images.requests.isEmpty());  // nothing downloaded either
        QVERIFY(!notifier->isInitialized());
        // The flag is read at each show, so setting it after construction takes effect at once.
        testBuilds.set(true);
        awaitTask(notifier->show(a));
        QCOMPARE(server->notifications.size(), 1);
    }

    void alertsOfOneChannelShareOneToast()
    {
        awaitTask(notifier->show(alert(text("UC1"), none())));
        awaitTask(notifier->show(alert(text("UC2"), none())));
        awaitTask(notifier->show(alert(text("UC1"), none(), QStringLiteral("newVideo"))));
        QCOMPARE(server->notifications.size(), 3);
        // A different channel gets a new toast: replacesId is 0.
        QCOMPARE(server->notifications[1].replacesId, 0u);
        // A second alert from UC1 replaces the first toast through its server id, because the
        // toast id comes from the channel.
        QCOMPARE(server->notifications[2].replacesId, server->notifications[0].id);
    }

    void clicksComeBackAsAlerts_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("expectedTaps");
        QTest::addColumn<QString>("title");
        QTest::newRow("toast") << "default" << 1 << "Sample Channel is LIVE";
        QTest::newRow("watch") << "watch" << 1 << "";
        QTest::newRow("dismiss") << "dismiss" << 0 << "";
    }
    void clicksComeBackAsAlerts()
    {
        QFETCH(QString, action);
        QFETCH(int, expectedTaps);
        const AlertNotification a = alert(text("UC1"), text("vid9"), QStringLiteral("upcoming"));
        awaitTask(notifier->show(a));
        const uint serverId = server->notifications.first().id;
        server->emitActionInvoked(serverId, action);
        // Clicks on ids that ToastService never mapped are ignored.
        server->emitActionInvoked(serverId + 1000, QStringLiteral("default"));  // an id we never issued
        server->emitActionInvoked(serverId, QStringLiteral("watch"));           // a marker to wait for
        // The last watch click always adds one tap; waiting for it ensures the earlier clicks have
        // been handled, so the count is expectedTaps + 1.
        QTRY_COMPARE(taps.size(), expectedTaps + 1);
        if (expectedTaps) {
            const AlertNotification &got = taps.first();
            QTEST(got.title, "title");
            QCOMPARE(got.videoId, text("vid9"));
            QCOMPARE(got.kind, QStringLiteral("upcoming"));
            // Only the default click carries the full payload and so the channel; a watch click
            // has none.
            QCOMPARE(got.channelId, action == QLatin1String("default") ? text("UC1") : none());
        }
    }

    void showFailsWithTheFacilitysError()
    {
        server->failNotify = true;
        // When the server refuses the notify call, show fails with an Exception instead of
        // completing.
        QVERIFY_THROWS_EXCEPTION(Exception, awaitTask(notifier->show(alert(text("UC1"), none()))));
    }

    void thumbnailIds_data()
    {
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<bool>("cached");
        // Rows show letters, digits, dash and underscore accepted; empty ids, path separators,
        // dots, spaces, non-ASCII letters and percent signs are refused before any request.
        QTest::newRow("ordinary") << text("dQw4w9WgXcQ") << true;
        QTest::newRow("dash and underscore") << text("a-b_c") << true;
        QTest::newRow("none") << none() << false;
        QTest::newRow("empty") << text("") << false;
        QTest::newRow("slash") << text("a/b") << false;
        QTest::newRow("backslash") << text("a\\b") << false;
        QTest::newRow("dot") << text("a.b") << false;
        QTest::newRow("dot dot") << text("..") << false;
        QTest::newRow("space") << text("a b") << false;
        QTest::newRow("non-ASCII letter") << text("é") << false;
        QTest::newRow("percent") << text("a%2Fb") << false;
    }
    void thumbnailIds()
    {
        QFETCH(std::optional<QString>, id);
        QFETCH(bool, cached);
        if (id)
            images.replies.insert(*id, {200, imageBytes(4, 3, "PNG")});
        const std::optional<QString> path = awaitTask(NotificationImage::localThumbPath(id));
        QCOMPARE(path.has_value(), cached);
        QCOMPARE(images.requests.size(), cached ? 1 : 0);
        if (cached)
            QCOMPARE(*path, privateTempDir() + QStringLiteral("/vtrl_thumb_") + *id + QStringLiteral(".jpg"));
        // A cached id leaves exactly one file; a refused id leaves none.
        QCOMPARE(QDir(privateTempDir()).entryList(QDir::Files).size(), cached ? 1 : 0);
    }

    void videoIdThatCannotBeCachedStillGetsWatch()
    {
        // "../x" cannot be cached, yet the toast still offers Watch: the button needs only a video
        // id.
        awaitTask(notifier->show(alert(text("UC1"), text("../x"))));
        const auto &n = server->notifications.first();
        QVERIFY(n.actions.contains("watch"));
        QVERIFY(!n.hints.contains("image-path"));
        QVERIFY(images.requests.isEmpty());
    }

    // An existing cache file is used as it is if it holds a valid image; otherwise it is fetched
    // again.
    void cacheIsReusedOnlyWithContent()
    {
        const QString id = QStringLiteral("cached1");
        const QByteArray fresh = imageBytes(480, 360, "JPEG", Qt::blue);
        const QByteArray old = imageBytes(120, 90, "PNG");
        images.replies.insert(id, {200, fresh});
        const QString path = cacheFile(id);
        const auto store = [&path](const QByteArray &bytes) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        };
        const auto cached = [&path] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
        };
        store(old);
        QCOMPARE(awaitTask(NotificationImage::localThumbPath(id)), std::optional(path));
        QVERIFY(images.requests.isEmpty());  // reused, never refreshed
        QCOMPARE(cached(), old);

        // An empty file, or one that is not an image (left by an older build), is fetched again.
        for (const QByteArray &bad :
             {QByteArray(), QByteArray("<!doctype html><title>Sign in</title>"), pngDeclaring(20000, 20000)}) {
            images.requests.clear();
            store(bad);
            QCOMPARE(awaitTask(NotificationImage::localThumbPath(id)), std::optional(path));
            QCOMPARE(images.requests, (QStringList{"/vi/cached1/hqdefault.jpg"}));
            // The bad file is overwritten with the fresh download and the same path is returned.
            QCOMPARE(cached(), fresh);
        }

        // Not an image, and nothing usable to fetch: the bad file is not given out and is gone.
        images.replies.insert(id, {200, QByteArray("<html>")});
        store(QByteArray("<html>"));
        // When the refetch is also not an image, no path is returned and the bad cache file is
        // removed.
        QCOMPARE(awaitTask(NotificationImage::localThumbPath(id)), std::optional<QString>());
        QVERIFY(!QFileInfo::exists(path));
    }

    void failedDownloadsGiveNone_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("404") << 404 << QByteArray("nope");
        QTest::newRow("500") << 500 << QByteArray("x");
        QTest::newRow("empty body") << 200 << QByteArray();
        // One byte over kMaxBytes is refused even with status 200.
        QTest::newRow("too large") << 200 << QByteArray(NotificationImage::kMaxBytes + 1, 'x');
        QTest::newRow("HTML page") << 200 << QByteArray("<!doctype html><html><body>Sorry</body></html>");
        QTest::newRow("PNG declaring 20000 x 20000") << 200 << pngDeclaring(20000, 20000);
        // A width one pixel over kMaxSide is refused.
        QTest::newRow("JPEG wider than a side may be") << 200 << imageBytes(NotificationImage::kMaxSide + 1, 8, "JPEG");
        // 4000 × 1100 is 4,400,000 pixels; the image is refused for its total size.
        QTest::newRow("PNG of too many pixels") << 200 << imageBytes(4000, 1100, "PNG");
        // A valid small GIF is refused as well.
        QTest::newRow("GIF") << 200 << imageBytes(48, 36, "GIF");
        // A PNG truncated to 200 bytes does not decode and is refused.
        QTest::newRow("PNG cut short") << 200 << imageBytes(480, 360, "PNG").left(200);
    }
    void failedDownloadsGiveNone()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        images.replies.insert(QStringLiteral("bad"), {status, body});
        QCOMPARE(awaitTask(NotificationImage::localThumbPath(QStringLiteral("bad"))), std::optional<QString>());
        QVERIFY(!QFileInfo::exists(cacheFile(QStringLiteral("bad"))));
        // Hidden files are counted too, so a leftover partial download would be caught.
        QCOMPARE(QDir(privateTempDir()).entryList(QDir::Files | QDir::Hidden).size(), 0);  // no partial file

        // The toast still goes, without an image, as for a failed download.
        awaitTask(notifier->show(alert(text("UC1"), text("bad"))));
        QCOMPARE(server->notifications.size(), 1);
        QVERIFY(!server->notifications.first().hints.contains("image-path"));
        QVERIFY(server->notifications.first().actions.contains("watch"));
        QCOMPARE(QDir(privateTempDir()).entryList(QDir::Files | QDir::Hidden).size(), 0);
    }

    void temporaryFolderIsPrivate()
    {
        const QString dir = privateTempDir();
        // The private folder lies under the test home's cache folder.
        QVERIFY(dir.startsWith(home.filePath(QStringLiteral("cache"))));
        QVERIFY(QFileInfo(dir).absoluteFilePath() != QStringLiteral("/tmp"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(dir).constData(), &st), 0);
        // Only the owner may read, write or enter the folder.
        QCOMPARE(int(st.st_mode & 0777), 0700);
        ::chmod(QFile::encodeName(dir).constData(), 0755);  // loosened by someone: tightened again
        privateTempDir();
        QCOMPARE(::stat(QFile::encodeName(dir).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
    }

    void imageAddress()
    {
        // An id made only of allowed characters goes into the path unchanged.
        QCOMPARE(NotificationImage::urlFor(QStringLiteral("abc_D-1")),
                 images.base().toString() + QStringLiteral("/vi/abc_D-1/hqdefault.jpg"));
        // Other characters are percent-encoded: the slash becomes %2F and the question mark %3F.
        QCOMPARE(NotificationImage::urlFor(QStringLiteral("a/b?c")),
                 images.base().toString() + QStringLiteral("/vi/a%2Fb%3Fc/hqdefault.jpg"));
        // Saved so the shared build settings are restored for later tests.
        const QJsonObject saved = BuildSettings::instance().values();
        BuildSettings::setInstance({{"youtubeImageUrl", "http://images.example"}});  // plain http off loopback
        // The refused base gives an empty string, so no download is attempted.
        QCOMPARE(NotificationImage::urlFor(QStringLiteral("abc")), QString());
        // A trailing slash in the base does not give a double slash in the url.
        BuildSettings::setInstance({{"youtubeImageUrl", "https://images.example/"}});
        QCOMPARE(NotificationImage::urlFor(QStringLiteral("abc")),
                 QStringLiteral("https://images.example/vi/abc/hqdefault.jpg"));
        BuildSettings::setInstance(saved);
    }

    // Checks that init initialises the service, notifier and toast client, and that a second init
    // is accepted. It also checks that the push parts are inert: deviceToken gives none and
    // subscribeToChannel completes without effect.
    void serviceInitialisesOnceAndHasNoPush()
    {
        QVERIFY(!service->isInitialized());
        awaitTask(service->init());
        QVERIFY(service->isInitialized());
        QVERIFY(notifier->isInitialized());
        QVERIFY(toasts->isInitialized());
        awaitTask(service->init());
        QCOMPARE(awaitTask(service->deviceToken()), std::optional<QString>());
        awaitTask(service->subscribeToChannel(QStringLiteral("UC1")));
    }
};

QTEST_GUILESS_MAIN(NotificationsTest)
#include "notifications_test.moc"

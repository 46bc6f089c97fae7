// Readers and derived values of the alert and channel models, the ISO-8601 reading, watch links
// and the repository's reply readers, all against hand-made JSON.
#include "core/watch_urls/watch_urls.h"
#include "features/follows/data/default_channel.h"
#include "time/iso_time.h"
#include "features/live/data/alert_event.h"
#include "features/live/data/live_alert_repository.h"

#include "build_settings/build_settings.h"
#include "errors/exception.h"
#include "support/stderr_capture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {
// Parses a fixture literal into an object and stops the whole run with qFatal if it is not one, so
// a malformed fixture shows as a broken test rather than as a case under test.
QJsonObject obj(const char *json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json), &error);
    if (!doc.isObject())
        qFatal("bad fixture %s: %s", json, qPrintable(error.errorString()));
    return doc.object();
}

// Wraps the text in brackets before parsing, because QJsonDocument only holds an object or an
// array. This lets bare values work as fixtures: for example "null" becomes "[null]", which yields
// a null QJsonValue for the readers to reject.
QJsonValue val(const char *json)
{
    const QJsonDocument doc = QJsonDocument::fromJson("[" + QByteArray(json) + "]");
    // A fixture such as "1,2" would parse to two elements; requiring exactly one keeps each
    // fixture a single value.
    if (!doc.isArray() || doc.array().size() != 1)
        qFatal("bad fixture %s", json);
    return doc.array().first();
}

// Runs `read` and reports "" on success, else the kind of error and its text.
template <typename F>
QString failureOf(F read)
{
    // Handlers are tried in order, so TypeError and RangeError must stay above std::exception. Any
    // other std::exception is returned with its text so a mismatched row shows what was thrown.
    // Anything not derived from std::exception passes through and fails the test.
    try {
        read();
        // An empty string is the success marker that every data table uses in its failure column.
        return {};
    } catch (const TypeError &e) {
        return u"TypeError"_s;
    } catch (const RangeError &e) {
        return u"RangeError"_s;
    } catch (const std::exception &e) {
        return u"other: "_s + errorText(e);
    }
}

// With a half-hour offset, every local reading differs from its UTC instant by 5:30, so an offset
// whose minutes part is lost shows up as a wrong result.
const QTimeZone kKolkata(5 * 3600 + 1800);  // UTC+5:30, no daylight saving
// Gives derivedTimes a second fixed zone on the other side of UTC, so the same instant prints
// differently in two zones.
const QTimeZone kMinus330(-(3 * 3600 + 1800));
}  // namespace

// Each private slot is a Qt Test function. A slot with a _data partner runs once per row that the
// partner adds, reading that row's columns with QFETCH.
class ModelsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    // ---- AlertEvent ----

    void alertMinimal();

    void alertFull();

    void alertFields_data();

    void alertFields();

    void alertWatchUrlOfEmptyId();

    // ---- DefaultChannel and RecentVideo ----

    void channelMinimal();

    void channelFull();

    void channelFailures_data();

    void channelFailures();

    void statusTexts_data();

    void statusTexts();

    // ---- ISO-8601 ----

    void iso_data();

    void iso();

    void derivedTimes();

    // ---- watch links ----

    void watchLinks_data();

    void watchLinks();

    void watchLinksWithoutUsableSetting();

    // ---- repository readers ----

    void alertsReply_data();

    void alertsReply();

    void recentAlertsReply();

    void channelsReply_data();

    void channelsReply();

    void requestReply_data();

    void requestReply();

    void deviceReply_data();

    void deviceReply();

    void patternReply();

    void pathSegments_data();

    void pathSegments();
};

// Runs once before the first test and installs the settings that watch links are built from.
// watchLinksWithoutUsableSetting calls it again to restore them after replacing them.
void ModelsTest::initTestCase()
{
    // The watchLinks rows expect live links on this host with no path part, so the path given in
    // this setting must not appear in any built link.
    BuildSettings::setInstance(QJsonObject{{u"youtubeWatchUrl"_s, u"https://www.youtube.com"_s},
                                           {u"productWatchUrl"_s, u"https://watch.vantorel.example/ignored/path"_s}});
}

// With only channelId given, the expected defaults are kind "live", createdAt 0, every optional
// field empty, isTest false, and no watch link because there is no videoId.
void ModelsTest::alertMinimal()
{
    const AlertEvent e = AlertEvent::fromJson(obj(R"({"channelId":"UC1"})"));
    QCOMPARE(e.channelId, u"UC1"_s);
    QCOMPARE(e.kind, u"live"_s);
    QCOMPARE(e.createdAt, 0);
    QVERIFY(!e.channelName && !e.channelThumbnailUrl && !e.videoId && !e.title && !e.scheduledStartTime
            && !e.actualStartTime);
    QVERIFY(!e.isTest);
    QVERIFY(!e.isUpcoming());
    QVERIFY(!e.watchUrl());
}

void ModelsTest::alertFull()
{
    // The fixture also carries an unknown "extra" key and a null actualStartTime; neither may
    // cause a failure, and the null reads as absent.
    const AlertEvent e =
        AlertEvent::fromJson(obj(R"({"id":"a-1","channelId":"UC1","kind":"upcoming","createdAt":1700000000123,
        "channelName":"Quiet Circuit","channelThumbnailUrl":"https://x/y.png","videoId":"v1","title":"T",
        "scheduledStartTime":"2030-05-01T18:00:00Z","actualStartTime":null,"test":true,"extra":[1,2]})"));
    QCOMPARE(e.kind, u"upcoming"_s);
    QVERIFY(e.isUpcoming());
    // 1700000000123 does not fit in 32 bits, so this also checks that createdAt is held as a
    // 64-bit value.
    QCOMPARE(e.createdAt, 1700000000123LL);
    QCOMPARE(e.channelName, u"Quiet Circuit"_s);
    QCOMPARE(e.channelThumbnailUrl, u"https://x/y.png"_s);
    QCOMPARE(e.videoId, u"v1"_s);
    QCOMPARE(e.title, u"T"_s);
    // The scheduled time is kept as the original text; it is only turned into a date-time by
    // accessors that take a zone.
    QCOMPARE(e.scheduledStartTime, u"2030-05-01T18:00:00Z"_s);
    QVERIFY(!e.actualStartTime);
    QVERIFY(e.isTest);
    // An alert's link uses the YouTube base from the settings, not the product base, even though
    // the alert's kind is upcoming.
    QCOMPARE(e.watchUrl(), u"https://www.youtube.com/watch?v=v1"_s);
}

// Rows with a non-empty failure stop after the failure check, so their later columns are
// placeholders that are never read.
void ModelsTest::alertFields_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("failure");  // "" when the read succeeds
    QTest::addColumn<qint64>("createdAt");
    QTest::addColumn<bool>("isTest");
    QTest::addColumn<QString>("kind");

    // 1500.9 becomes 1500 and -1500.9 becomes -1500, so fractions are truncated toward zero rather
    // than rounded or floored.
    QTest::newRow("createdAt truncated") << R"({"channelId":"c","createdAt":1500.9})"
                                         << "" << 1500LL << false << "live";
    QTest::newRow("negative truncated toward zero") << R"({"channelId":"c","createdAt":-1500.9})"
                                                    << "" << -1500LL << false << "live";
    QTest::newRow("createdAt null") << R"({"channelId":"c","createdAt":null})"
                                    << "" << 0LL << false << "live";
    // 9007199254740993 is 2^53+1, which a double cannot hold exactly. Getting it back unchanged
    // shows the integer is not taken through a double.
    QTest::newRow("createdAt exact large integer") << R"({"channelId":"c","createdAt":9007199254740993})"
                                                   << "" << 9007199254740993LL << false << "live";
    // Numeric text is not converted to a number; it is a type error.
    QTest::newRow("createdAt as text") << R"({"channelId":"c","createdAt":"1500"})"
                                       << "TypeError" << 0LL << false << "";
    // A number beyond the 64-bit range is refused with RangeError instead of being clamped or
    // wrapped.
    QTest::newRow("createdAt beyond 64 bits") << R"({"channelId":"c","createdAt":1e300})"
                                              << "RangeError" << 0LL << false << "";
    // Only JSON true sets isTest. The text "true", the number 1 and null all read as false without
    // an error, unlike the typed fields below.
    QTest::newRow("test true") << R"({"channelId":"c","test":true})"
                               << "" << 0LL << true << "live";
    QTest::newRow("test text true") << R"({"channelId":"c","test":"true"})"
                                    << "" << 0LL << false << "live";
    QTest::newRow("test number 1") << R"({"channelId":"c","test":1})"
                                   << "" << 0LL << false << "live";
    QTest::newRow("test null") << R"({"channelId":"c","test":null})"
                               << "" << 0LL << false << "live";
    // A null kind falls back to the "live" default, the same as a missing one.
    QTest::newRow("kind null") << R"({"channelId":"c","kind":null})"
                               << "" << 0LL << false << "live";
    // Kind text is kept exactly as given. "Upcoming" with a capital letter is not treated as
    // upcoming, as the isUpcoming check in alertFields shows.
    QTest::newRow("kind Upcoming kept") << R"({"channelId":"c","kind":"Upcoming"})"
                                        << "" << 0LL << false << "Upcoming";
    QTest::newRow("kind other kept") << R"({"channelId":"c","kind":"premiere"})"
                                     << "" << 0LL << false << "premiere";
    QTest::newRow("kind number") << R"({"channelId":"c","kind":3})"
                                 << "TypeError" << 0LL << false << "";
    // id is optional text: absent or null is accepted, but a number fails the whole read.
    QTest::newRow("id text") << R"({"id":"x","channelId":"c"})"
                             << "" << 0LL << false << "live";
    QTest::newRow("id null") << R"({"id":null,"channelId":"c"})"
                             << "" << 0LL << false << "live";
    QTest::newRow("id number fails") << R"({"id":7,"channelId":"c"})"
                                     << "TypeError" << 0LL << false << "";
    // channelId is required text; missing, null and a number all fail.
    QTest::newRow("channelId missing") << R"({"kind":"live"})"
                                       << "TypeError" << 0LL << false << "";
    QTest::newRow("channelId null") << R"({"channelId":null})"
                                    << "TypeError" << 0LL << false << "";
    QTest::newRow("channelId number") << R"({"channelId":5})"
                                      << "TypeError" << 0LL << false << "";
    // Optional text fields reject values of another type instead of skipping them.
    QTest::newRow("title number") << R"({"channelId":"c","title":5})"
                                  << "TypeError" << 0LL << false << "";
    QTest::newRow("videoId object") << R"({"channelId":"c","videoId":{}})"
                                    << "TypeError" << 0LL << false << "";
    QTest::newRow("channelName bool") << R"({"channelId":"c","channelName":false})"
                                      << "TypeError" << 0LL << false << "";
    QTest::newRow("actualStartTime array") << R"({"channelId":"c","actualStartTime":[]})"
                                           << "TypeError" << 0LL << false << "";
}

// The read runs inside failureOf, so e stays empty when it throws. That is why the fields are only
// read after a success. No successful row has kind exactly "upcoming", so isUpcoming is false for
// every one of them.
void ModelsTest::alertFields()
{
    QFETCH(QString, json);
    QFETCH(QString, failure);
    std::optional<AlertEvent> e;
    // The temporary QByteArray from toUtf8 lives until the end of the full expression, which
    // covers the call to obj, so the pointer passed to obj stays valid.
    QCOMPARE(failureOf([&] { e = AlertEvent::fromJson(obj(json.toUtf8().constData())); }), failure);
    if (!failure.isEmpty())
        return;
    QFETCH(qint64, createdAt);
    QFETCH(bool, isTest);
    QFETCH(QString, kind);
    QCOMPARE(e->createdAt, createdAt);
    QCOMPARE(e->isTest, isTest);
    QCOMPARE(e->kind, kind);
    QVERIFY(!e->isUpcoming());
}

// On an empty videoId the two link builders disagree: AlertEvent::watchUrl still gives a link
// ending in an empty v= parameter, while watchUrlFor refuses the empty id.
void ModelsTest::alertWatchUrlOfEmptyId()
{
    const AlertEvent e = AlertEvent::fromJson(obj(R"({"channelId":"c","videoId":""})"));
    QCOMPARE(e.watchUrl(), u"https://www.youtube.com/watch?v="_s);
    QVERIFY(!watchUrlFor(e.videoId, false));
}

// Defaults for a channel with only its id: both switches off, no live status, no recent videos, no
// watch link, and no scheduled start because there is no scheduled text.
void ModelsTest::channelMinimal()
{
    const DefaultChannel c = DefaultChannel::fromJson(obj(R"({"channelId":"UC1"})"));
    QCOMPARE(c.channelId, u"UC1"_s);
    QVERIFY(!c.enabled);
    QVERIFY(!c.newVideoEnabled);
    QCOMPARE(c.liveStatus, LiveStatus::none);
    QVERIFY(!c.name && !c.handle && !c.thumbnailUrl && !c.liveVideoId && !c.liveTitle && !c.scheduledStartTime);
    QVERIFY(c.recentVideos.isEmpty());
    QVERIFY(!c.watchUrl());
    QVERIFY(!c.scheduledStart());
}

void ModelsTest::channelFull()
{
    // A null newVideoEnabled reads as false. The four uploads cover each liveState text that an
    // upload can carry: "ended", "live", "upcoming" and null.
    const DefaultChannel c = DefaultChannel::fromJson(obj(R"({"channelId":"UC1","enabled":true,"newVideoEnabled":null,
        "liveStatus":"live","name":"N","handle":"@n","thumbnailUrl":"https://t","liveVideoId":"lv","liveTitle":"LT",
        "scheduledStartTime":"2030-05-01T18:00:00Z","recentVideos":[
          {"videoId":"a","title":"A","publishedAt":"2030-05-01","liveState":"ended"},
          {"videoId":"b","liveState":"live"}, {"videoId":"c","liveState":"upcoming"}, {"videoId":"d","liveState":null}]})"));
    QVERIFY(c.enabled);
    QVERIFY(!c.newVideoEnabled);
    QCOMPARE(c.liveStatus, LiveStatus::live);
    QCOMPARE(c.name, u"N"_s);
    QCOMPARE(c.handle, u"@n"_s);
    QCOMPARE(c.liveTitle, u"LT"_s);
    // A channel's link is built from liveVideoId.
    QCOMPARE(c.watchUrl(), u"https://www.youtube.com/watch?v=lv"_s);
    QCOMPARE(c.recentVideos.size(), 4);
    QCOMPARE(c.recentVideos[0].videoId, u"a"_s);
    QCOMPARE(c.recentVideos[0].title, u"A"_s);
    QCOMPARE(c.recentVideos[0].liveState, UploadLiveState::ended);
    QCOMPARE(c.recentVideos[1].liveState, UploadLiveState::live);
    // For uploads only "live" and "ended" are recognised, so "upcoming" maps to none, as does
    // null.
    QCOMPARE(c.recentVideos[2].liveState, UploadLiveState::none);
    QCOMPARE(c.recentVideos[3].liveState, UploadLiveState::none);
    QVERIFY(!c.recentVideos[1].title && !c.recentVideos[1].publishedAt);

    // The with... methods return changed copies and leave c unchanged. Flipping a switch back
    // yields a value equal to c, which shows that every other field is carried over into the copy.
    const DefaultChannel on = c.withNewVideoEnabled(true);
    QVERIFY(on.newVideoEnabled);
    QCOMPARE(on.withNewVideoEnabled(false), c);
    QCOMPARE(c.withEnabled(false).enabled, false);
    QCOMPARE(c.withEnabled(false).withEnabled(true), c);
}

// Wrong types anywhere fail the whole channel, including inside a recentVideos element. A null
// recentVideos list and unknown keys at any depth are accepted.
void ModelsTest::channelFailures_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("failure");
    QTest::newRow("enabled as text") << R"({"channelId":"c","enabled":"true"})"
                                     << "TypeError";
    QTest::newRow("newVideoEnabled number") << R"({"channelId":"c","newVideoEnabled":1})"
                                            << "TypeError";
    QTest::newRow("liveStatus number") << R"({"channelId":"c","liveStatus":1})"
                                       << "TypeError";
    QTest::newRow("handle number") << R"({"channelId":"c","handle":1})"
                                   << "TypeError";
    QTest::newRow("missing channelId") << R"({"name":"n"})"
                                       << "TypeError";
    QTest::newRow("recentVideos object") << R"({"channelId":"c","recentVideos":{}})"
                                         << "TypeError";
    // One null element after a good upload fails the whole channel; uploads are not skipped one by
    // one the way events in an alert batch are.
    QTest::newRow("recentVideos second null") << R"({"channelId":"c","recentVideos":[{"videoId":"a"},null]})"
                                              << "TypeError";
    QTest::newRow("recentVideos element text") << R"({"channelId":"c","recentVideos":["a"]})"
                                               << "TypeError";
    QTest::newRow("upload without videoId") << R"({"channelId":"c","recentVideos":[{"title":"t"}]})"
                                            << "TypeError";
    QTest::newRow("upload title number") << R"({"channelId":"c","recentVideos":[{"videoId":"a","title":1}]})"
                                         << "TypeError";
    QTest::newRow("upload liveState bool") << R"({"channelId":"c","recentVideos":[{"videoId":"a","liveState":true}]})"
                                           << "TypeError";
    QTest::newRow("recentVideos null") << R"({"channelId":"c","recentVideos":null})"
                                       << "";
    QTest::newRow("unknown keys ignored") << R"({"channelId":"c","whatever":{"deep":[1]}})"
                                          << "";
}

void ModelsTest::channelFailures()
{
    QFETCH(QString, json);
    QFETCH(QString, failure);
    // The read channel is discarded; this test only checks whether reading throws and with which
    // kind of error.
    QCOMPARE(failureOf([&] { DefaultChannel::fromJson(obj(json.toUtf8().constData())); }), failure);
}

// One text goes through two readers. liveStatusFromString knows only "live" and "upcoming";
// liveStateFrom knows only "live" and "ended". Matching is exact, so upper case, a trailing space
// and empty text all give none.
void ModelsTest::statusTexts_data()
{
    QTest::addColumn<QString>("text");  // "<none>" for none
    QTest::addColumn<LiveStatus>("status");
    QTest::addColumn<UploadLiveState>("state");
    QTest::newRow("live") << "live" << LiveStatus::live << UploadLiveState::live;
    QTest::newRow("upcoming") << "upcoming" << LiveStatus::upcoming << UploadLiveState::none;
    QTest::newRow("ended") << "ended" << LiveStatus::none << UploadLiveState::ended;
    QTest::newRow("LIVE") << "LIVE" << LiveStatus::none << UploadLiveState::none;
    QTest::newRow("live with space") << "live " << LiveStatus::none << UploadLiveState::none;
    QTest::newRow("empty") << "" << LiveStatus::none << UploadLiveState::none;
    QTest::newRow("none") << "<none>" << LiveStatus::none << UploadLiveState::none;
}

void ModelsTest::statusTexts()
{
    QFETCH(QString, text);
    QFETCH(LiveStatus, status);
    QFETCH(UploadLiveState, state);
    // A data column cannot hold an empty optional, so the marker row is turned into nullopt to
    // test absent text.
    const std::optional<QString> t = text == "<none>"_L1 ? std::nullopt : std::optional<QString>(text);
    QCOMPARE(liveStatusFromString(t), status);
    QCOMPARE(liveStateFrom(t), state);
}

// Each row pairs a text with its instant printed in UTC with milliseconds; "" means parseIso8601
// must return nothing.
void ModelsTest::iso_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("utc");  // the instant in UTC (ISO, ms), "" when unreadable
    // Read in UTC+5:30: local forms are 5:30 ahead of their instant.
    QTest::newRow("Z") << "2030-05-01T18:00:00Z"
                       << "2030-05-01T18:00:00.000Z";
    QTest::newRow("Z with millis") << "2030-05-01T18:00:00.123Z"
                                   << "2030-05-01T18:00:00.123Z";
    // Extra fraction digits are cut, not rounded: .123987 gives 123 ms, not 124.
    QTest::newRow("fraction beyond millis") << "2030-05-01T18:00:00.123987Z"
                                            << "2030-05-01T18:00:00.123Z";
    // A short fraction is scaled to milliseconds, so .5 gives 500 ms and ,25 with a comma gives
    // 250 ms.
    QTest::newRow("one fraction digit") << "2030-05-01T18:00:00.5Z"
                                        << "2030-05-01T18:00:00.500Z";
    QTest::newRow("comma fraction") << "2030-05-01T18:00:00,25Z"
                                    << "2030-05-01T18:00:00.250Z";
    // An offset is subtracted to reach UTC: 18:00+02:00 is 16:00Z and 18:00-03:30 is 21:30Z. The
    // colon in an offset is optional.
    QTest::newRow("positive offset") << "2030-05-01T18:00:00+02:00"
                                     << "2030-05-01T16:00:00.000Z";
    QTest::newRow("negative offset") << "2030-05-01T18:00:00-03:30"
                                     << "2030-05-01T21:30:00.000Z";
    QTest::newRow("offset without colon") << "2030-05-01T18:00:00+0200"
                                          << "2030-05-01T16:00:00.000Z";
    // Reduced precision is accepted: a time may stop after the minutes or after the hour.
    QTest::newRow("hours and minutes, Z") << "2030-05-01T18:05Z"
                                          << "2030-05-01T18:05:00.000Z";
    QTest::newRow("hours only, Z") << "2030-05-01T18Z"
                                   << "2030-05-01T18:00:00.000Z";
    QTest::newRow("space separator, Z") << "2030-05-01 18:00:00Z"
                                        << "2030-05-01T18:00:00.000Z";
    // The basic format without separators gives the same instant as the extended one.
    QTest::newRow("basic format") << "20300501T180000Z"
                                  << "2030-05-01T18:00:00.000Z";
    // An offset can move the instant to the day before: 01:00+05:00 is 20:00Z on April 30.
    QTest::newRow("across midnight") << "2030-05-01T01:00:00+05:00"
                                     << "2030-04-30T20:00:00.000Z";
    // Text without a zone is local to the zone passed in, so 18:00 at +5:30 is 12:30Z.
    QTest::newRow("local, space") << "2030-05-01 18:00"
                                  << "2030-05-01T12:30:00.000Z";
    QTest::newRow("local, T and seconds") << "2030-05-01T18:00:00"
                                          << "2030-05-01T12:30:00.000Z";
    // A date alone is midnight local time; at +5:30 that is 18:30Z on the previous day.
    QTest::newRow("date only is local midnight") << "2030-05-01"
                                                 << "2030-04-30T18:30:00.000Z";
    QTest::newRow("basic date only") << "20300501"
                                     << "2030-04-30T18:30:00.000Z";
    // February 29 is read in 2028, a leap year, while February 30 further down is refused, so day
    // numbers are checked against the calendar.
    QTest::newRow("leap day") << "2028-02-29T00:00:00Z"
                              << "2028-02-29T00:00:00.000Z";
    QTest::newRow("word") << "soon"
                          << "";
    QTest::newRow("empty") << ""
                           << "";
    // The rows from here on show how strict the reading is: exact digit counts, upper-case T and Z
    // only, no hour 24 or second 60, no offset with hours only, no fraction without seconds or
    // without digits, no surrounding spaces or trailing text, and ASCII digits only.
    QTest::newRow("no leading zeros") << "2030-5-1"
                                      << "";
    QTest::newRow("separator without time") << "2030-05-01T"
                                            << "";
    QTest::newRow("zone without time") << "2030-05-01Z"
                                       << "";
    QTest::newRow("lower-case t") << "2030-05-01t18:00Z"
                                  << "";
    QTest::newRow("lower-case z") << "2030-05-01T18:00z"
                                  << "";
    QTest::newRow("month 13") << "2030-13-01"
                              << "";
    QTest::newRow("February 30") << "2030-02-30"
                                 << "";
    QTest::newRow("hour 24") << "2030-05-01T24:00:00Z"
                             << "";
    QTest::newRow("minute 60") << "2030-05-01T18:60Z"
                               << "";
    QTest::newRow("second 60") << "2030-05-01T18:00:60Z"
                               << "";
    // "+05" is refused even though "+0200" is accepted; an offset needs its minutes.
    QTest::newRow("offset hours only") << "2030-05-01T18:00+05"
                                       << "";
    QTest::newRow("fraction without digits") << "2030-05-01T18:00:00.Z"
                                             << "";
    QTest::newRow("fraction without seconds") << "2030-05-01T18:00.5Z"
                                              << "";
    QTest::newRow("leading space") << " 2030-05-01"
                                   << "";
    QTest::newRow("trailing space") << "2030-05-01T18:00Z "
                                    << "";
    QTest::newRow("trailing text") << "2030-05-01T18:00Zx"
                                   << "";
    QTest::newRow("two-digit year") << "30-05-01"
                                    << "";
    QTest::newRow("non-ASCII digits") << u"2030-05-0\u0661"_s << "";
}

// Besides the instant, the test checks that the result is expressed in the zone it was given
// rather than in UTC, by comparing its offset with that zone's offset at the same moment.
void ModelsTest::iso()
{
    QFETCH(QString, text);
    QFETCH(QString, utc);
    // The zone is passed in explicitly, so the results do not depend on the time zone of the
    // machine running the test.
    const std::optional<QDateTime> t = parseIso8601(text, kKolkata);
    if (utc.isEmpty()) {
        QVERIFY2(!t, qPrintable(text));
        return;
    }
    QVERIFY2(t, qPrintable(text));
    // Printing with Qt::ISODateWithMs after toUTC always shows three millisecond digits and a Z,
    // which matches the form of the utc column.
    QCOMPARE(t->toUTC().toString(Qt::ISODateWithMs), utc);
    QCOMPARE(t->offsetFromUtc(), kKolkata.offsetFromUtc(t->toUTC()));  // expressed in local time
}

// scheduledStart reads the stored text in the zone it is given. 18:00Z shows as 23:30 at +5:30 and
// as 14:30 at -3:30, and the two results still compare equal because QDateTime equality compares
// instants.
void ModelsTest::derivedTimes()
{
    const DefaultChannel zoned =
        DefaultChannel::fromJson(obj(R"({"channelId":"c","scheduledStartTime":"2030-05-01T18:00:00Z"})"));
    const auto a = zoned.scheduledStart(kKolkata);
    QVERIFY(a);
    QCOMPARE(a->time(), QTime(23, 30));
    QCOMPARE(a->date(), QDate(2030, 5, 1));
    const auto b = zoned.scheduledStart(kMinus330);
    QCOMPARE(b->time(), QTime(14, 30));
    QCOMPARE(*a, *b);  // the same instant

    // Text without a zone is taken as local time in whichever zone is passed, so 18:00 stays 18:00
    // at -3:30 instead of being shifted.
    const DefaultChannel local =
        DefaultChannel::fromJson(obj(R"({"channelId":"c","scheduledStartTime":"2030-05-01 18:00"})"));
    QCOMPARE(local.scheduledStart(kMinus330)->time(), QTime(18, 0));
    QCOMPARE(local.scheduledStart(kMinus330)->date(), QDate(2030, 5, 1));

    // Unreadable scheduled text gives an empty result, not an exception.
    const DefaultChannel soon = DefaultChannel::fromJson(obj(R"({"channelId":"c","scheduledStartTime":"soon"})"));
    QVERIFY(!soon.scheduledStart(kKolkata));

    // publishedAtLocal shifts by the zone offset: 03:04:05Z plus 5:30 is 08:34:05. A missing
    // publishedAt gives no time at all.
    const RecentVideo v = RecentVideo::fromJson(obj(R"({"videoId":"v","publishedAt":"2030-01-02T03:04:05Z"})"));
    QCOMPARE(v.publishedAtLocal(kKolkata)->time(), QTime(8, 34, 5));
    QVERIFY(!RecentVideo::fromJson(obj(R"({"videoId":"v"})")).publishedAtLocal(kKolkata));
}

// A live link uses the product host with a "video" parameter; any other link uses YouTube with
// "v". An absent or empty id gives no link for either kind. The id is percent-encoded: the
// characters - _ . ! ~ * ' ( ) stay as they are, while reserved characters and % are escaped, with
// non-ASCII text written as UTF-8 bytes in upper-case hex.
void ModelsTest::watchLinks_data()
{
    QTest::addColumn<QString>("id");  // "<none>" for none
    QTest::addColumn<bool>("live");
    QTest::addColumn<QString>("url");  // "<none>" for none
    QTest::newRow("none, live") << "<none>" << true << "<none>";
    QTest::newRow("none") << "<none>" << false << "<none>";
    QTest::newRow("empty, live") << "" << true << "<none>";
    QTest::newRow("empty") << "" << false << "<none>";
    // A space becomes %20, not "+", in both link kinds.
    QTest::newRow("space, live") << "a b" << true << "https://watch.vantorel.example/watch?video=a%20b";
    QTest::newRow("space, YouTube") << "a b" << false << "https://www.youtube.com/watch?v=a%20b";
    QTest::newRow("plain, live") << "dQw4w9WgXcQ" << true << "https://watch.vantorel.example/watch?video=dQw4w9WgXcQ";
    QTest::newRow("plain, YouTube") << "dQw4w9WgXcQ" << false << "https://www.youtube.com/watch?v=dQw4w9WgXcQ";
    QTest::newRow("dash and underscore, YouTube") << "a-b_C9" << false << "https://www.youtube.com/watch?v=a-b_C9";
    // Escaping & = and # keeps the id from adding a second query parameter or a fragment to the
    // link.
    QTest::newRow("parameters and fragment, YouTube")
        << "abc&list=X#y" << false << "https://www.youtube.com/watch?v=abc%26list%3DX%23y";
    QTest::newRow("parameters and fragment, live")
        << "abc&list=X#y" << true << "https://watch.vantorel.example/watch?video=abc%26list%3DX%23y";
    QTest::newRow("unreserved kept") << "a-_.!~*'()z" << true
                                     << "https://watch.vantorel.example/watch?video=a-_.!~*'()z";
    QTest::newRow("reserved encoded") << "a/b?c&d=e#f+g%" << true
                                      << "https://watch.vantorel.example/watch?video=a%2Fb%3Fc%26d%3De%23f%2Bg%25";
    // é is written as its two UTF-8 bytes, C3 and A9.
    QTest::newRow("UTF-8 upper-case hex") << u"\u00e9"_s << true << "https://watch.vantorel.example/watch?video=%C3%A9";
}

// After the exact text matches, the link is parsed back. This checks that decoding the single
// parameter restores the original id, so the encoding round-trips.
void ModelsTest::watchLinks()
{
    QFETCH(QString, id);
    QFETCH(bool, live);
    QFETCH(QString, url);
    // The marker row stands for an absent id, which a data column cannot hold directly.
    const std::optional<QString> given = id == "<none>"_L1 ? std::nullopt : std::optional<QString>(id);
    const std::optional<QString> result = watchUrlFor(given, live);
    QCOMPARE(result.value_or(u"<none>"_s), url);
    if (!result)
        return;
    // Read back as an address: one query parameter holding the id, no fragment.
    const QUrl parsed(*result, QUrl::StrictMode);
    QVERIFY(parsed.isValid());
    QVERIFY(!parsed.hasFragment());
    // FullyDecoded undoes every escape, so the value can be compared with the raw id. QUrlQuery
    // does not turn "+" into a space, so %2B comes back as "+".
    const auto items = QUrlQuery(parsed).queryItems(QUrl::FullyDecoded);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().first, live ? u"video"_s : u"v"_s);
    QCOMPARE(items.first().second, id);
}

// With an http YouTube base and no product base, neither kind of link is built, and
// AlertEvent::watchUrl returns nothing as well. Seven refusals are expected to produce exactly two
// warnings.
void ModelsTest::watchLinksWithoutUsableSetting()
{
    // Only the http base is given, so the product setting is missing while the YouTube one uses a
    // scheme the asserts below show is refused.
    BuildSettings::setInstance(QJsonObject{{u"youtubeWatchUrl"_s, u"http://www.youtube.com"_s}});
    // Collects what is written to stderr from here until restore, so the warnings can be counted.
    StderrCapture log;
    // Asking three times for each kind means a warning issued per call would push the count past
    // two.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(!watchUrlFor(u"v"_s, false));
        QVERIFY(!watchUrlFor(u"v"_s, true));
    }
    QVERIFY(!AlertEvent::fromJson(obj(R"({"channelId":"c","videoId":"v"})")).watchUrl());
    // Said once per unusable setting, not once per link.
    QCOMPARE(log.text().count(u"watch link unavailable"_s), 2);
    log.restore();
    // A usable setting again is picked up at once.
    initTestCase();
    QCOMPARE(watchUrlFor(u"v"_s, false).value_or(QString()), u"https://www.youtube.com/watch?v=v"_s);
}

// readAlerts is called with 1000 as the previous cursor. The cursor falls back to 1000 when absent
// or null and is truncated like createdAt. A smaller cursor is kept as sent, not raised. A bad
// cursor or a wrong body shape fails the whole read.
void ModelsTest::alertsReply_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<qint64>("cursor");
    QTest::addColumn<int>("events");
    QTest::addColumn<QStringList>("unreadable");
    QTest::newRow("empty object") << "{}"
                                  << "" << 1000LL << 0 << QStringList();
    QTest::newRow("null lists") << R"({"events":null,"cursor":null})"
                                << "" << 1000LL << 0 << QStringList();
    QTest::newRow("cursor truncated") << R"({"cursor":2500.8})"
                                      << "" << 2500LL << 0 << QStringList();
    QTest::newRow("cursor smaller than since kept") << R"({"cursor":5})"
                                                    << "" << 5LL << 0 << QStringList();
    QTest::newRow("events in order") << R"({"events":[{"channelId":"a"},{"channelId":"b"}],"cursor":2000})"
                                     << "" << 2000LL << 2 << QStringList();
    QTest::newRow("cursor text fails") << R"({"events":[{"channelId":"a"}],"cursor":"2500"})"
                                       << "TypeError" << 0LL << 0 << QStringList();
    QTest::newRow("cursor out of range") << R"({"cursor":1e30})"
                                         << "RangeError" << 0LL << 0 << QStringList();
    // An event that cannot be read is skipped; the rest of the batch and its cursor stand.
    QTest::newRow("event that is a number")
        << R"({"events":[{"channelId":"a"},3,{"channelId":"b"}],"cursor":2000})"
        << "" << 2000LL << 2 << QStringList{"event 2 of 3: TypeError: 'events[1]' must be an object, got number"};
    // Each unreadable entry names only the field and the JSON type or range problem. The title
    // text of the third event does not appear in any message. With no cursor given, the page keeps
    // 1000, and only the first event is returned.
    QTest::newRow("bad event fields")
        << R"({"events":[{"channelId":"a","test":true},{"channelId":1},{"channelId":"b","createdAt":"abc","title":"Secret"},{"channelId":"c","createdAt":1e30}]})"
        << "" << 1000LL << 1
        << QStringList{"event 2 of 4: TypeError: 'channelId' must be text, got number",
                       "event 3 of 4: TypeError: 'createdAt' must be a number or null, got text",
                       "event 4 of 4: RangeError: 'createdAt' is out of range"};
    // A list of the wrong type fails the whole read; it is not treated as an empty list.
    QTest::newRow("events object") << R"({"events":{}})"
                                   << "TypeError" << 0LL << 0 << QStringList();
    QTest::newRow("body array") << "[]"
                                << "TypeError" << 0LL << 0 << QStringList();
    QTest::newRow("body text") << R"("ok")"
                               << "TypeError" << 0LL << 0 << QStringList();
    QTest::newRow("body null") << "null"
                               << "TypeError" << 0LL << 0 << QStringList();
}

// The check on page.events[1] in the two-event rows confirms that order is kept and that a skipped
// event does not leave a gap.
void ModelsTest::alertsReply()
{
    QFETCH(QString, body);
    QFETCH(QString, failure);
    AlertsPage page;
    QCOMPARE(failureOf([&] { page = LiveAlertRepository::readAlerts(val(body.toUtf8().constData()), 1000); }), failure);
    if (!failure.isEmpty())
        return;
    QFETCH(qint64, cursor);
    QFETCH(int, events);
    QFETCH(QStringList, unreadable);
    QCOMPARE(page.cursor, cursor);
    QCOMPARE(page.events.size(), events);
    if (events == 2)
        QCOMPARE(page.events[1].channelId, u"b"_s);
    QCOMPARE(page.unreadable, unreadable);
}

// readRecentAlerts differs from readAlerts: a null event fails the whole read instead of being
// skipped. An empty object gives an empty list, and a non-object body fails.
void ModelsTest::recentAlertsReply()
{
    QCOMPARE(LiveAlertRepository::readRecentAlerts(val("{}")).size(), 0);
    QCOMPARE(LiveAlertRepository::readRecentAlerts(val(R"({"events":[{"channelId":"x"}]})")).first().channelId, u"x"_s);
    QCOMPARE(failureOf([] { LiveAlertRepository::readRecentAlerts(val(R"({"events":[null]})")); }), u"TypeError"_s);
    QCOMPARE(failureOf([] { LiveAlertRepository::readRecentAlerts(val("[]")); }), u"TypeError"_s);
}

// Watched ids are collapsed into a set, while channels keep their order. A bad element in either
// list fails the whole page, including an upload with a numeric videoId inside a later channel.
void ModelsTest::channelsReply_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("channels");
    QTest::addColumn<QStringList>("watched");
    QTest::newRow("empty object") << "{}"
                                  << "" << QStringList() << QStringList();
    QTest::newRow("repeats collapse, no channels") << R"({"watchedVideoIds":["a","a","b"]})"
                                                   << "" << QStringList() << QStringList{"a", "b"};
    QTest::newRow("channels in order") << R"({"channels":[{"channelId":"z"},{"channelId":"y"}],"watchedVideoIds":null})"
                                       << "" << QStringList{"z", "y"} << QStringList();
    QTest::newRow("null watched id") << R"({"watchedVideoIds":["a",null]})"
                                     << "TypeError" << QStringList() << QStringList();
    QTest::newRow("numeric watched id") << R"({"watchedVideoIds":[1]})"
                                        << "TypeError" << QStringList() << QStringList();
    QTest::newRow("watched object") << R"({"watchedVideoIds":{"a":1}})"
                                    << "TypeError" << QStringList() << QStringList();
    QTest::newRow("channel element text") << R"({"channels":["UC1"]})"
                                          << "TypeError" << QStringList() << QStringList();
    QTest::newRow("bad upload fails all")
        << R"({"channels":[{"channelId":"a"},{"channelId":"b","recentVideos":[{"videoId":2}]}]})"
        << "TypeError" << QStringList() << QStringList();
    QTest::newRow("body array") << "[1]"
                                << "TypeError" << QStringList() << QStringList();
}

// Channels are compared as an ordered list of ids, but watched ids only as a set, so their order
// is not checked.
void ModelsTest::channelsReply()
{
    QFETCH(QString, body);
    QFETCH(QString, failure);
    ChannelsPage page;
    QCOMPARE(failureOf([&] { page = LiveAlertRepository::readChannels(val(body.toUtf8().constData())); }), failure);
    if (!failure.isEmpty())
        return;
    QFETCH(QStringList, channels);
    QFETCH(QStringList, watched);
    QStringList ids;
    for (const DefaultChannel &c : page.channels)
        ids << c.channelId;
    QCOMPARE(ids, channels);
    QCOMPARE(page.watched, QSet<QString>(watched.begin(), watched.end()));
}

// status falls back to "pending" when absent or null. name comes from resolved.name and is absent
// when resolved is null or has no name. Any value of the wrong type fails.
void ModelsTest::requestReply_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("name");  // "<none>" for none
    QTest::addColumn<QString>("status");
    QTest::newRow("empty object") << "{}"
                                  << ""
                                  << "<none>"
                                  << "pending";
    QTest::newRow("resolved null") << R"({"resolved":null,"status":"queued"})"
                                   << ""
                                   << "<none>"
                                   << "queued";
    QTest::newRow("resolved without name") << R"({"resolved":{},"status":"exists"})"
                                           << ""
                                           << "<none>"
                                           << "exists";
    QTest::newRow("resolved with name") << R"({"resolved":{"name":"Quiet Circuit"},"status":null})"
                                        << ""
                                        << "Quiet Circuit"
                                        << "pending";
    QTest::newRow("resolved text fails") << R"({"resolved":"x"})"
                                         << "TypeError"
                                         << ""
                                         << "";
    QTest::newRow("status number fails") << R"({"status":1})"
                                         << "TypeError"
                                         << ""
                                         << "";
    QTest::newRow("name number fails") << R"({"resolved":{"name":1}})"
                                       << "TypeError"
                                       << ""
                                       << "";
    QTest::newRow("body text fails") << R"("done")"
                                     << "TypeError"
                                     << ""
                                     << "";
}

void ModelsTest::requestReply()
{
    QFETCH(QString, body);
    QFETCH(QString, failure);
    // Default-constructed here and assigned inside the lambda, so it can be read after failureOf
    // returns.
    ChannelRequestResult result;
    QCOMPARE(failureOf([&] { result = LiveAlertRepository::readChannelRequest(val(body.toUtf8().constData())); }),
             failure);
    if (!failure.isEmpty())
        return;
    QFETCH(QString, name);
    QFETCH(QString, status);
    QCOMPARE(result.name.value_or(u"<none>"_s), name);
    QCOMPARE(result.status, status);
}

// tokenId must be text. Missing, null, a number or a non-object body all fail, and extra keys are
// ignored.
void ModelsTest::deviceReply_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("result");  // "" when it fails with TypeError
    QTest::newRow("tokenId") << R"({"tokenId":"t-1","extra":1})"
                             << "t-1";
    QTest::newRow("missing") << "{}"
                             << "";
    QTest::newRow("null") << R"({"tokenId":null})"
                          << "";
    QTest::newRow("number") << R"({"tokenId":12})"
                            << "";
    QTest::newRow("body array") << R"(["t-1"])"
                                << "";
}

// got stays empty when reading throws, so the same comparison with result covers failing rows too,
// where result is "".
void ModelsTest::deviceReply()
{
    QFETCH(QString, body);
    QFETCH(QString, result);
    QString got;
    const QString failure =
        failureOf([&] { got = LiveAlertRepository::readDeviceRegistration(val(body.toUtf8().constData())); });
    QCOMPARE(failure, result.isEmpty() ? u"TypeError"_s : QString());
    QCOMPARE(got, result);
}

// Histogram entries and the observation count are truncated like other numbers: 1.9 becomes 1 and
// 4.7 becomes 4. An array body or a text count fails.
void ModelsTest::patternReply()
{
    const ChannelPattern p =
        LiveAlertRepository::readPattern(val(R"({"liveHistogram":[1.9,2],"liveObservations":4.7})"));
    QCOMPARE(p.liveHistogram, (QList<std::int64_t>{1, 2}));
    QCOMPARE(p.liveObservations, 4);
    QCOMPARE(failureOf([] { LiveAlertRepository::readPattern(val("[]")); }), u"TypeError"_s);
    QCOMPARE(failureOf([] { LiveAlertRepository::readPattern(val(R"({"liveObservations":"4"})")); }), u"TypeError"_s);
}

// pathSegment escapes an id for use as one path segment. The characters - _ . ~ are kept, while
// slash, ?, #, %, space and non-ASCII text are escaped. An id that is empty, "." or ".." is
// refused, because as a segment it would stand for the current or parent path. Inside "../x" the
// escaped slash keeps it a single segment.
void ModelsTest::pathSegments_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("segment");  // "" when refused
    QTest::newRow("ordinary channel id") << "UCdevHarborLights00000001"
                                         << "UCdevHarborLights00000001";
    QTest::newRow("dash underscore dot tilde") << "a-b_c.d~e"
                                               << "a-b_c.d~e";
    QTest::newRow("slash") << "a/b"
                           << "a%2Fb";
    QTest::newRow("query and fragment") << "a?b#c"
                                        << "a%3Fb%23c";
    QTest::newRow("traversal inside") << "../x"
                                      << "..%2Fx";
    QTest::newRow("percent") << "100%"
                             << "100%25";
    QTest::newRow("space and unicode") << u"a \u00e9"_s << "a%20%C3%A9";
    QTest::newRow("dot") << "."
                         << "";
    QTest::newRow("dot dot") << ".."
                             << "";
    QTest::newRow("empty") << ""
                           << "";
}

// A refused id is expected to raise FormatException, not TypeError, and the test checks this with
// QVERIFY_THROWS_EXCEPTION.
void ModelsTest::pathSegments()
{
    QFETCH(QString, id);
    QFETCH(QString, segment);
    if (segment.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(FormatException, LiveAlertRepository::pathSegment(id));
        return;
    }
    QCOMPARE(LiveAlertRepository::pathSegment(id), segment);
}

// Builds main with a QCoreApplication and no GUI. The moc include that follows is needed because
// this Q_OBJECT class is declared in the .cpp file itself.
QTEST_GUILESS_MAIN(ModelsTest)
#include "models_test.moc"

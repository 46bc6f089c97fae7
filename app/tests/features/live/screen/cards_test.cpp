// Rules of the dashboard cards, the channel tiles and the request sheet's texts, as tables.

#include "support/default_channels.h"

#include "features/follows/screen/channel_request_sheet.h"
#include "features/live/screen/dashboard_cards.h"
#include "features/follows/screen/follows_screen.h"

#include "build_settings/build_settings.h"
#include "text/secure_image_url.h"
#include "ui/ui_theme.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QTest>

// Forwards every argument unchanged to FollowsScreenState::tile, keeping value categories through
// std::forward.
struct FollowsScreenStateTestAccess {
    static auto tile(auto &&...args) { return FollowsScreenState::tile(std::forward<decltype(args)>(args)...); }
};

// Forwards to the sheet state's static text helpers, which requestTexts and requestedSnackText
// reach only through this struct.
struct ChannelRequestSheetStateTestAccess {
    static auto errorTextOf(auto &&...args)
    {
        return ChannelRequestSheetState::errorTextOf(std::forward<decltype(args)>(args)...);
    }
    static auto requestedText(auto &&...args)
    {
        return ChannelRequestSheetState::requestedText(std::forward<decltype(args)>(args)...);
    }
};

// QTest data columns and QFETCH need these types registered as metatypes, because the tables below
// store them directly.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(DefaultChannel)
Q_DECLARE_METATYPE(std::optional<QDateTime>)

namespace {
// A fixed zone makes clock and date texts independent of the zone of the machine running the
// tests.
const QTimeZone kBerlin("Europe/Berlin");
constexpr qint64 kMinute = 60'000;
constexpr qint64 kHour = 60 * kMinute;

// Builds a wall-clock time in kBerlin, so DST rules apply to the times it returns.
QDateTime berlin(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), kBerlin);
}

// 13:00 on a winter weekday in Berlin.
const QDateTime kNow = berlin(2030, 1, 15, 13, 0);
// Pairs a moment with the zone that date and clock texts are written in; the default is kNow.
DashboardTime at(const QDateTime &now = kNow) { return {now, kBerlin}; }

// Writes the moment in UTC with milliseconds. For example, kNow (13:00 Berlin in January, UTC+1)
// becomes "2030-01-15T12:00:00.000Z".
QString iso(const QDateTime &t) { return t.toUTC().toString(Qt::ISODateWithMs); }

// Builds a recent upload. It defaults to no live state and a non-empty title, so tests set only
// the field they probe.
RecentVideo upload(const QString &id, std::optional<QString> publishedAt, UploadLiveState state = UploadLiveState::none,
                   std::optional<QString> title = QStringLiteral("A title"))
{
    RecentVideo v;
    v.videoId = id;
    v.title = std::move(title);
    v.publishedAt = std::move(publishedAt);
    v.liveState = state;
    return v;
}

QStringList idsOf(const QList<DefaultChannel> &list)
{
    QStringList ids;
    for (const DefaultChannel &c : list)
        ids << c.channelId;
    return ids;
}
}  // namespace

class CardsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Two distinct hosts let each link be told apart: the product link uses "watch?video=",
        // the YouTube one "watch?v=".
        BuildSettings::setInstance(QJsonObject{{"youtubeWatchUrl", "https://yt.example.invalid"},
                                               {"productWatchUrl", "https://watch.example.invalid"}});
    }

    void videosWithin_data()
    {
        // The window runs exactly days × 24 hours back from now and is exclusive at its far end:
        // 24 h ago is dropped, 24 h less 1 ms is kept. Future times are kept; missing or
        // unreadable times are dropped.
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("days");
        QTest::addColumn<std::optional<QString>>("publishedAt");
        QTest::addColumn<bool>("kept");
        QTest::newRow("23h59m ago, 1 day")
            << kNow << 1 << std::optional(iso(kNow.addMSecs(-(23 * kHour + 59 * kMinute)))) << true;
        QTest::newRow("exactly 24h ago, 1 day") << kNow << 1 << std::optional(iso(kNow.addMSecs(-24 * kHour))) << false;
        QTest::newRow("24h less 1ms, 1 day") << kNow << 1 << std::optional(iso(kNow.addMSecs(-24 * kHour + 1))) << true;
        QTest::newRow("71h ago, 3 days") << kNow << 3 << std::optional(iso(kNow.addMSecs(-71 * kHour))) << true;
        QTest::newRow("exactly 72h ago, 3 days")
            << kNow << 3 << std::optional(iso(kNow.addMSecs(-72 * kHour))) << false;
        QTest::newRow("6 days ago, 7 days") << kNow << 7 << std::optional(iso(kNow.addDays(-6))) << true;
        QTest::newRow("in the future") << kNow << 1 << std::optional(iso(kNow.addSecs(600))) << true;
        QTest::newRow("no time") << kNow << 7 << std::optional<QString>() << false;
        QTest::newRow("unreadable time") << kNow << 7 << std::optional<QString>("yesterday") << false;
        // Spring forward in Berlin on 31 March 2030: 24 hours, not one calendar day.
        const QDateTime afterChange = berlin(2030, 3, 31, 12, 0);
        // 12:00 on 31 March is 10:00 UTC (CEST), and 12:00 on 30 March is 11:00 UTC (CET), only 23
        // hours earlier, so it is kept. 11:00 on 30 March is 10:00 UTC, a full 24 hours back, so
        // it is dropped.
        QTest::newRow("DST: same wall time yesterday is 23h ago")
            << afterChange << 1 << std::optional(iso(berlin(2030, 3, 30, 12, 0))) << true;
        QTest::newRow("DST: 24h ago is an hour earlier on the clock")
            << afterChange << 1 << std::optional(iso(berlin(2030, 3, 30, 11, 0))) << false;
        // 01:00 is inside the 24 hours before 13:00 local whether the zone-less time is read as
        // local or as UTC, so the row checks only that such text is readable.
        QTest::newRow("local time without a zone")
            << kNow << 1 << std::optional<QString>("2030-01-15T01:00:00") << true;
    }
    void videosWithin()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, days);
        QFETCH(std::optional<QString>, publishedAt);
        QFETCH(bool, kept);
        DefaultChannel c = channel("UC1");
        // The probe sits between two recent uploads, so the result also shows that surviving
        // uploads keep their list order.
        c.recentVideos = {upload("before", iso(now.addSecs(-60))), upload("probe", publishedAt),
                          upload("after", iso(now.addSecs(-120)))};
        const QList<RecentVideo> result = ::videosWithin(c, days, at(now));
        QStringList ids;
        for (const RecentVideo &v : result)
            ids << v.videoId;
        QCOMPARE(ids, kept ? QStringList({"before", "probe", "after"}) : QStringList({"before", "after"}));
    }

    void relative_data()
    {
        // Minutes are truncated. Under an hour the text is "in Xm". From an hour it is "in Xh Ym",
        // with a zero minute part left out. At 24 hours or more it becomes a date and clock in the
        // zone. Any time past now reads "now", while exactly now is "in 0m".
        QTest::addColumn<qint64>("aheadMs");
        QTest::addColumn<QString>("text");
        QTest::newRow("30 s ahead") << 30'000LL << "in 0m";
        QTest::newRow("59m59s") << 59 * kMinute + 59'000 << "in 59m";
        QTest::newRow("60m") << 60 * kMinute << "in 1h";
        QTest::newRow("61m") << 61 * kMinute << "in 1h 1m";
        QTest::newRow("2h30m") << 150 * kMinute << "in 2h 30m";
        QTest::newRow("23h59m") << 23 * kHour + 59 * kMinute << "in 23h 59m";
        QTest::newRow("exactly 24h") << 24 * kHour << "on 16/1 at 13:00";
        // 20 days after 13:00 on 15 January is 13:00 on 4 February; 20 h 30 m more gives 09:30 on
        // 5 February, written "5/2" without leading zeros.
        QTest::newRow("a month ahead, no leading zeros")
            << 20LL * 24 * kHour + 20 * kHour + 30 * kMinute << "on 5/2 at 09:30";
        QTest::newRow("now exactly") << 0LL << "in 0m";
        QTest::newRow("1 ms past") << -1LL << "now";
        QTest::newRow("1 minute past") << -kMinute << "now";
    }
    void relative()
    {
        QFETCH(qint64, aheadMs);
        QFETCH(QString, text);
        QCOMPARE(UpcomingCard::relative(kNow.addMSecs(aheadMs), kNow), text);
    }

    void ago_data()
    {
        // Under a minute is "just now", then whole minutes, then whole hours (23 h 59 m gives "23h
        // ago"), then whole days from 24 h. A future time also reads "just now", and no time gives
        // an empty string.
        QTest::addColumn<std::optional<QDateTime>>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << std::optional<QDateTime>() << "";
        QTest::newRow("30 s ago") << std::optional(kNow.addSecs(-30)) << "just now";
        QTest::newRow("1 minute") << std::optional(kNow.addSecs(-60)) << "1m ago";
        QTest::newRow("59 minutes") << std::optional(kNow.addSecs(-59 * 60)) << "59m ago";
        QTest::newRow("60 minutes") << std::optional(kNow.addSecs(-60 * 60)) << "1h ago";
        QTest::newRow("23h59m") << std::optional(kNow.addSecs(-(23 * 3600 + 59 * 60))) << "23h ago";
        QTest::newRow("24 hours") << std::optional(kNow.addSecs(-24 * 3600)) << "1d ago";
        QTest::newRow("47 hours") << std::optional(kNow.addSecs(-47 * 3600)) << "1d ago";
        QTest::newRow("10 days") << std::optional(kNow.addDays(-10)) << "10d ago";
        QTest::newRow("future") << std::optional(kNow.addSecs(3600)) << "just now";
    }
    void ago()
    {
        QFETCH(std::optional<QDateTime>, time);
        QFETCH(QString, text);
        QCOMPARE(RecentVideos::ago(time, kNow), text);
    }

    // The steps the dashboard keeps its cards by: wherever a step stays the same, so does the text.
    void timeTextsChangeOnlyWithTheirStep()
    {
        // Now sweeps from 3 days before to 4 days after the time in 7-second steps; since 7 does
        // not divide 60, samples land at shifting offsets inside each minute. agoStep takes the
        // elapsed ms and relativeStep the remaining ms, which is why one gets ms and the other
        // -ms.
        const QDateTime time = berlin(2030, 5, 1, 18, 0);
        DefaultChannel scheduled = channel("UCs", LiveStatus::upcoming);
        scheduled.scheduledStartTime = iso(time);
        scheduled.liveTitle = QStringLiteral("Stream");
        QHash<int, QString> ago, subtitle;
        QSet<QString> agoTexts, subtitles;
        for (qint64 ms = -3 * 24 * kHour; ms <= 4 * 24 * kHour; ms += 7'000) {
            const QDateTime now = time.addMSecs(ms);
            const QString a = RecentVideos::ago(time, now);
            const int agoStep = RecentVideos::agoStep(ms);
            // Any two samples with the same step key must show the same text, so a card redrawn
            // only when its step changes is never out of date.
            QVERIFY2(ago.value(agoStep, a) == a, qPrintable(QString::number(ms)));
            ago.insert(agoStep, a);
            agoTexts.insert(a);
            const QString s = UpcomingCard::subtitle(scheduled, at(now));
            const int startStep = UpcomingCard::relativeStep(-ms);
            QVERIFY2(subtitle.value(startStep, s) == s, qPrintable(QString::number(ms)));
            subtitle.insert(startStep, s);
            subtitles.insert(s);
        }
        // And no finer than the texts: one step per text.
        QCOMPARE(ago.size(), agoTexts.size());
        // Each step holds one text and every text arises from some step. Equal counts therefore
        // mean that different steps always differ in text, so no step is finer than needed.
        QCOMPARE(subtitle.size(), subtitles.size());
    }

    void upcomingSubtitle_data()
    {
        // The subtitle is "Starts " plus the relative text. A clock part "(at HH:MM)" follows only
        // while that text is not already a date. A title goes on a second line with trailing
        // blanks trimmed and leading ones kept. With no start, or an unreadable one, it reads
        // "Scheduled".
        QTest::addColumn<std::optional<QString>>("start");
        QTest::addColumn<std::optional<QString>>("liveTitle");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("45 min ahead with a title")
            << std::optional(iso(kNow.addSecs(45 * 60))) << std::optional<QString>("Tiny clock")
            << "Starts in 45m (at 13:45)\nTiny clock";
        // 23 h 59 m after 13:00 is 12:59 the next day, still in the relative form, so the clock
        // part is shown.
        QTest::newRow("23h59m ahead: clock part") << std::optional(iso(kNow.addSecs(23 * 3600 + 59 * 60)))
                                                  << std::optional<QString>() << "Starts in 23h 59m (at 12:59)";
        QTest::newRow("24h ahead: date form, no clock part")
            << std::optional(iso(kNow.addSecs(24 * 3600))) << std::optional<QString>() << "Starts on 16/1 at 13:00";
        QTest::newRow("one minute past: now with the clock")
            << std::optional(iso(kNow.addSecs(-60))) << std::optional<QString>("Late") << "Starts now (at 12:59)\nLate";
        QTest::newRow("no start, no title") << std::optional<QString>() << std::optional<QString>() << "Scheduled";
        QTest::newRow("no start, a title")
            << std::optional<QString>() << std::optional<QString>("Soon") << "Scheduled\nSoon";
        QTest::newRow("unreadable start") << std::optional<QString>("soon") << std::optional<QString>() << "Scheduled";
        QTest::newRow("title with blanks around")
            << std::optional<QString>() << std::optional<QString>("  Padded  ") << "Scheduled\n  Padded";
    }
    void upcomingSubtitle()
    {
        QFETCH(std::optional<QString>, start);
        QFETCH(std::optional<QString>, liveTitle);
        QFETCH(QString, subtitle);
        DefaultChannel c = channel("UC1", LiveStatus::upcoming);
        c.scheduledStartTime = start;
        c.liveTitle = liveTitle;
        QCOMPARE(UpcomingCard::subtitle(c, at()), subtitle);
    }

    void idleSubtitle_data()
    {
        // Counts uploads inside the window. The 8-day-old upload and the undated one never count,
        // even with 7 days. A range of 1 reads "24h", 7 reads "this week", and others read "N
        // days".
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("inRange");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("none in range") << 1 << 0 << "Not live";
        QTest::newRow("two in 24h") << 1 << 2 << "Not live \u00B7 2 new in 24h";
        QTest::newRow("one this week") << 7 << 1 << "Not live \u00B7 1 new in this week";
        QTest::newRow("three in 3 days") << 3 << 3 << "Not live \u00B7 3 new in 3 days";
    }
    void idleSubtitle()
    {
        QFETCH(int, days);
        QFETCH(int, inRange);
        QFETCH(QString, subtitle);
        DefaultChannel c = channel("UC1");
        // Uploads go 1, 2, 3 hours back, so each added one falls inside even a one-day window.
        for (int i = 0; i < inRange; ++i)
            c.recentVideos << upload(QString::number(i), iso(kNow.addSecs(-3600 * (i + 1))));
        c.recentVideos << upload("old", iso(kNow.addDays(-8))) << upload("undated", std::nullopt);
        QCOMPARE(IdleTile::subtitle(c, days, at()), subtitle);
    }

    void cardTitlesAndActions()
    {
        // With no name, or an empty one, the title falls back to the channel id. Without a live
        // title the subtitle is "Live now". The Watch link uses the product host with the video id
        // percent-encoded ("a b" becomes "a%20b").
        DefaultChannel live = channel("UCLive", LiveStatus::live);
        live.name.reset();
        live.liveVideoId = QStringLiteral("a b");
        DashboardRow card = LiveCard::build(live, 1, {}, at());
        QCOMPARE(card.title, QString("UCLive"));  // no name: the id
        QCOMPARE(card.subtitle, QString("Live now"));
        QCOMPARE(card.live, true);
        QCOMPARE(card.actionLabel, QString("Watch"));
        QCOMPARE(card.actionLink, QString("https://watch.example.invalid/watch?video=a%20b"));
        QCOMPARE(card.actionVideoId, QString("a b"));

        live.liveTitle = QStringLiteral("Night shift");
        live.name = QString();  // empty counts as none
        card = LiveCard::build(live, 1, {}, at());
        QCOMPARE(card.subtitle, QString("Night shift"));
        QCOMPARE(card.title, QString("UCLive"));

        // A missing and an empty video id both give an empty link and id on live and upcoming
        // cards, so the action has nothing to open.
        for (const std::optional<QString> &none : {std::optional<QString>(), std::optional<QString>(QString())}) {
            live.liveVideoId = none;
            card = LiveCard::build(live, 1, {}, at());
            QCOMPARE(card.actionLink, QString());  // "Watch" does nothing
            QCOMPARE(card.actionVideoId, QString());
            DefaultChannel upcoming = channel("UCSoon", LiveStatus::upcoming);
            upcoming.liveVideoId = none;
            card = UpcomingCard::build(upcoming, 1, {}, at());
            QCOMPARE(card.actionLabel, QString("Details"));
            QCOMPARE(card.actionLink, QString());  // "Details" does nothing
        }
        // An upcoming card with a video id links to the YouTube host, not the product host, and is
        // not marked live.
        DefaultChannel upcoming = channel("UCSoon", LiveStatus::upcoming);
        upcoming.liveVideoId = QStringLiteral("sched1");
        card = UpcomingCard::build(upcoming, 1, {}, at());
        QCOMPARE(card.actionLink, QString("https://yt.example.invalid/watch?v=sched1"));
        QCOMPARE(card.actionVideoId, QString("sched1"));
        QCOMPARE(card.live, false);
    }

    void avatarAddresses_data()
    {
        // Only an https address with a host is shown. http, file, qrc, no host, empty, missing and
        // unparsable addresses all give an empty string, and the tile and idle card apply the same
        // rule.
        QTest::addColumn<std::optional<QString>>("url");
        QTest::addColumn<QString>("shown");
        QTest::newRow("https") << std::optional<QString>("https://img.example.invalid/a.png")
                               << "https://img.example.invalid/a.png";
        QTest::newRow("none") << std::optional<QString>() << "";
        QTest::newRow("empty") << std::optional<QString>("") << "";
        QTest::newRow("http") << std::optional<QString>("http://img.example.invalid/a.png") << "";
        QTest::newRow("file") << std::optional<QString>("file:///etc/passwd") << "";
        QTest::newRow("qrc") << std::optional<QString>("qrc:/qt/qml/x.png") << "";
        QTest::newRow("no host") << std::optional<QString>("https:///a.png") << "";
        QTest::newRow("garbage") << std::optional<QString>("not a url at all") << "";
    }
    void avatarAddresses()
    {
        QFETCH(std::optional<QString>, url);
        QFETCH(QString, shown);
        QCOMPARE(secureImageUrl(url), shown);
        DefaultChannel c = channel("UC1");
        c.thumbnailUrl = url;
        QCOMPARE(FollowsScreenState::tile(c).avatarUrl, shown);
        QCOMPARE(IdleTile::build(c, 1, {}, at()).avatarUrl, shown);
    }

    void uploadRows_data()
    {
        // A live upload not yet watched is bold with the "live" tone, "LIVE now" and a product
        // link. Once watched, it turns muted with "Watched" but keeps the product link. Ended and
        // ordinary uploads link to YouTube and show their age.
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("watched");
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QString>("trailing");
        QTest::addColumn<QString>("trailingText");
        QTest::addColumn<QString>("link");
        const auto live = int(UploadLiveState::live), ended = int(UploadLiveState::ended),
                   none = int(UploadLiveState::none);
        QTest::newRow("live, not watched") << live << false << std::optional<QString>("On air") << "sensors"
                                           << "live" << true << "live"
                                           << "LIVE now"
                                           << "https://watch.example.invalid/watch?video=v1";
        QTest::newRow("live, watched") << live << true << std::optional<QString>("On air") << "sensors"
                                       << "muted" << false << "watched"
                                       << "Watched"
                                       << "https://watch.example.invalid/watch?video=v1";
        QTest::newRow("ended, not watched") << ended << false << std::optional<QString>("Was on") << "sensors"
                                            << "ended" << false << "age"
                                            << "2h ago"
                                            << "https://yt.example.invalid/watch?v=v1";
        QTest::newRow("ordinary, not watched") << none << false << std::optional<QString>() << "play_arrow"
                                               << "primary" << false << "age"
                                               << "2h ago"
                                               << "https://yt.example.invalid/watch?v=v1";
        QTest::newRow("ordinary, watched") << none << true << std::optional<QString>("") << "play_arrow"
                                           << "muted" << false << "watched"
                                           << "Watched"
                                           << "https://yt.example.invalid/watch?v=v1";
    }
    void uploadRows()
    {
        QFETCH(int, state);
        QFETCH(bool, watched);
        QFETCH(std::optional<QString>, title);
        DefaultChannel c = channel("UC1");
        // Published 2 h 5 s before now, this reads "2h ago". An empty or missing title becomes
        // "New video", as the comparison below encodes.
        c.recentVideos = {upload("v1", iso(kNow.addSecs(-2 * 3600 - 5)), UploadLiveState(state), title)};
        // The "other" set is non-empty but lacks "v1", so unwatched means the id is absent, not
        // that the set is empty.
        const QList<UploadRow> rows =
            RecentVideos::rows(c, 1, watched ? QSet<QString>{"v1"} : QSet<QString>{"other"}, at());
        QCOMPARE(rows.size(), 1);
        const UploadRow row = rows.first();
        QCOMPARE(row.title, title && !title->isEmpty() ? *title : QString("New video"));
        QTEST(row.icon, "icon");
        QTEST(row.tone, "tone");
        QTEST(row.bold, "bold");
        QTEST(row.trailing, "trailing");
        QTEST(row.trailingText, "trailingText");
        QTEST(row.link, "link");
        QCOMPARE(row.videoId, QString("v1"));
    }

    void uploadWithoutIdIsNoVideo()
    {
        DefaultChannel c = channel("UC1");
        // An upload with an empty id still gives a row, but one with no link.
        c.recentVideos = {upload("", iso(kNow.addSecs(-60)))};
        const UploadRow row = RecentVideos::rows(c, 1, {}, at()).first();
        QCOMPARE(row.link, QString());
    }

    void noUploadsInRangeGiveNoRows()
    {
        DefaultChannel c = channel("UC1");
        // The 2-day-old upload is outside one day but inside three. The undated upload never shows
        // in either window.
        c.recentVideos = {upload("old", iso(kNow.addDays(-2))), upload("undated", std::nullopt)};
        QVERIFY(RecentVideos::rows(c, 1, {}, at()).isEmpty());
        QCOMPARE(RecentVideos::rows(c, 3, {}, at()).size(), 1);
    }

    void colours()
    {
        UiThemeData scheme = UiThemeData::fallback();
        scheme.primary = QColor("#123456");
        // Live and ended uploads get fixed colours whatever the scheme, while an ordinary upload
        // takes the scheme's primary colour.
        QCOMPARE(RecentVideos::colourFor(upload("a", {}, UploadLiveState::live), scheme), QColor::fromRgba(0xFFFFC107));
        QCOMPARE(RecentVideos::colourFor(upload("a", {}, UploadLiveState::ended), scheme),
                 QColor::fromRgba(0xFFFFE9A6));
        QCOMPARE(RecentVideos::colourFor(upload("a", {}, UploadLiveState::none), scheme), QColor("#123456"));

        // On a dark page the state colours stay as they are; on a light one they are darkened
        // until they are readable.
        scheme.pageBackground = QColor("#052156");
        QCOMPARE(dashboard_cards::toneColour("live", scheme), QColor::fromRgba(0xFFFFC107));
        QCOMPARE(dashboard_cards::toneColour("ended", scheme), QColor::fromRgba(0xFFFFE9A6));
        scheme.pageBackground = QColor(Qt::white);
        // On a white page each tone must reach a contrast ratio of at least 4.5 against the page.
        // A primary of #123456 already does, so it comes back unchanged.
        for (const char *tone : {"live", "ended", "primary", "muted"}) {
            const QColor c = dashboard_cards::toneColour(tone, scheme);
            QVERIFY2(contrastRatio(c, scheme.pageBackground) >= 4.5, tone);
        }
        QCOMPARE(dashboard_cards::toneColour("primary", scheme), QColor("#123456"));
    }

    void sections_data()
    {
        // Scheduled channels sort by start, earliest first, and keep list order for equal starts.
        // Missing or unreadable starts come last, in list order. Live and idle channels keep list
        // order, and disabled channels are left out even when live.
        QTest::addColumn<QList<DefaultChannel>>("channels");
        QTest::addColumn<QStringList>("live");
        QTest::addColumn<QStringList>("scheduled");
        QTest::addColumn<QStringList>("watching");

        auto upcomingAt = [](const QString &id, std::optional<QString> start) {
            DefaultChannel c = channel(id, LiveStatus::upcoming);
            c.scheduledStartTime = std::move(start);
            return c;
        };
        QTest::newRow("earliest first, no start last")
            << QList<DefaultChannel>{upcomingAt("ten", iso(berlin(2030, 1, 15, 10, 0))),
                                     upcomingAt("none", std::nullopt),
                                     upcomingAt("nine", iso(berlin(2030, 1, 15, 9, 0)))}
            << QStringList() << QStringList{"nine", "ten", "none"} << QStringList();
        QTest::newRow("unreadable start sorts last, equal starts keep list order")
            << QList<DefaultChannel>{upcomingAt("bad", QString("soon")), upcomingAt("a", iso(kNow)),
                                     upcomingAt("missing", std::nullopt), upcomingAt("b", iso(kNow))}
            << QStringList() << QStringList{"a", "b", "bad", "missing"} << QStringList();
        // A start far in the future is still a readable time, so it sorts before a channel with no
        // start.
        QTest::newRow("a start in the year 9000 still comes before none")
            << QList<DefaultChannel>{upcomingAt("none", std::nullopt),
                                     upcomingAt("far", QString("9000-01-01T00:00:00Z"))}
            << QStringList() << QStringList{"far", "none"} << QStringList();
        QTest::newRow("list order for live and idle, disabled left out")
            << QList<DefaultChannel>{channel("l2", LiveStatus::live), channel("i1"),
                                     channel("off", LiveStatus::live, false), channel("l1", LiveStatus::live),
                                     channel("i2")}
            << QStringList{"l2", "l1"} << QStringList() << QStringList{"i1", "i2"};
        DefaultChannel newVideoOnly = channel("nv", LiveStatus::live, false);
        newVideoOnly.newVideoEnabled = true;
        QTest::newRow("new-video alerts alone do not count")
            << QList<DefaultChannel>{newVideoOnly} << QStringList() << QStringList() << QStringList();
    }
    void sections()
    {
        QFETCH(QList<DefaultChannel>, channels);
        // The enabled list is exactly the three sections together, so each enabled channel lands
        // in one section.
        const DashboardSections s = DashboardSections::of(channels, kBerlin);
        QTEST(idsOf(s.live), "live");
        QTEST(idsOf(s.scheduled), "scheduled");
        QTEST(idsOf(s.watching), "watching");
        QCOMPARE(s.enabled.size(), s.live.size() + s.scheduled.size() + s.watching.size());
        // Section headers are upper-cased, so "Live now" becomes "LIVE NOW".
        QCOMPARE(sectionHeaderLabel("Live now"), QString("LIVE NOW"));
    }

    void tileSubtitles_data()
    {
        // A live channel reads "LIVE now" with the dot, whatever its handle. An upcoming one has a
        // fixed text. An idle one shows its handle when that is non-empty, else "Not live".
        QTest::addColumn<int>("status");
        QTest::addColumn<std::optional<QString>>("handle");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("dot");
        QTest::newRow("live, with handle")
            << int(LiveStatus::live) << std::optional<QString>("@x") << "LIVE now" << true;
        QTest::newRow("live, no handle") << int(LiveStatus::live) << std::optional<QString>() << "LIVE now" << true;
        QTest::newRow("upcoming") << int(LiveStatus::upcoming) << std::optional<QString>("@x") << "Upcoming stream"
                                  << false;
        QTest::newRow("idle with handle")
            << int(LiveStatus::none) << std::optional<QString>("@quiet") << "@quiet" << false;
        QTest::newRow("idle without handle")
            << int(LiveStatus::none) << std::optional<QString>() << "Not live" << false;
        QTest::newRow("idle with empty handle")
            << int(LiveStatus::none) << std::optional<QString>("") << "Not live" << false;
    }
    void tileSubtitles()
    {
        QFETCH(int, status);
        QFETCH(std::optional<QString>, handle);
        DefaultChannel c = channel("UC1", LiveStatus(status));
        c.handle = handle;
        const ChannelTileRow tile = FollowsScreenState::tile(c);
        QTEST(tile.subtitle, "subtitle");
        QTEST(tile.live, "dot");
    }

    void newVideoRowOnlyWithLiveAlerts_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("newVideo");
        QTest::newRow("both off") << false << false;
        QTest::newRow("only new videos") << false << true;
        QTest::newRow("only live") << true << false;
        QTest::newRow("both on") << true << true;
    }
    void newVideoRowOnlyWithLiveAlerts()
    {
        // The new-video row appears only while live alerts are on. Its switch value is still
        // passed through as stored.
        QFETCH(bool, enabled);
        QFETCH(bool, newVideo);
        DefaultChannel c = channel("UC1", LiveStatus::none, enabled);
        c.newVideoEnabled = newVideo;
        // Clearing the name shows that the tile title falls back to the channel id.
        c.name.reset();
        const ChannelTileRow tile = FollowsScreenState::tile(c);
        QCOMPARE(tile.showNewVideo, enabled);
        QCOMPARE(tile.newVideoEnabled, newVideo);
        QCOMPARE(tile.enabled, enabled);
        QCOMPARE(tile.title, QString("UC1"));
    }

    void requestTexts_data()
    {
        // Only the first "Exception: ", matched case-sensitively, is removed wherever it stands.
        // "ApiException(500): ..." has "Exception(" rather than "Exception: ", so it stays whole.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("shown");
        QTest::newRow("leading") << "Exception: Channel not found"
                                 << "Channel not found";
        QTest::newRow("inside") << "ApiException(400): Exception: bad handle"
                                << "ApiException(400): bad handle";
        QTest::newRow("only the first") << "Exception: Exception: twice"
                                        << "Exception: twice";
        QTest::newRow("none") << "ApiException(500): Database down"
                              << "ApiException(500): Database down";
        QTest::newRow("other error kinds stay") << "HttpError: connection refused"
                                                << "HttpError: connection refused";
        QTest::newRow("case matters") << "exception: lower"
                                      << "exception: lower";
    }
    void requestTexts()
    {
        QFETCH(QString, failure);
        QTEST(ChannelRequestSheetStateTestAccess::errorTextOf(failure), "shown");
    }

    void requestedSnackText()
    {
        // The name is used when present and non-empty; otherwise the text the user typed is used.
        const QString tail = QStringLiteral(" \u2014 we'll review it and add it to the list if approved.");
        QCOMPARE(ChannelRequestSheetStateTestAccess::requestedText(QString("Quiet Circuit"), "@quietcircuit"),
                 "Requested Quiet Circuit" + tail);
        QCOMPARE(ChannelRequestSheetStateTestAccess::requestedText(std::nullopt, "@someone"),
                 "Requested @someone" + tail);
        QCOMPARE(ChannelRequestSheetStateTestAccess::requestedText(QString(), "@someone"), "Requested @someone" + tail);
    }
};

QTEST_GUILESS_MAIN(CardsTest)
#include "cards_test.moc"

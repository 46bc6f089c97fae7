/*
 * Tests the state object behind a screen that lists recent alerts grouped by local calendar day.
 * Each test builds a Fixture that hands the screen stub sources. Every load request creates an
 * AnswerGate, and the test later succeeds or fails that gate by its index. A TestClock fixes the
 * current time and zone, and calls to markWatched and openUrl are recorded as text. Formatting
 * members (day labels, ages, lines, cards) are checked directly, some through a forwarding access
 * struct. Loading, refreshing, retrying and opening are driven through initState, refresh,
 * pullRefresh and open, and observed through status, events and the group model.
 */
#include "features/live/alerts/alerts_history_screen.h"

#include "build_settings/build_settings.h"
#include "errors/exception.h"
#include "support/await.h"
#include "support/gate.h"
#include "support/clocks/test_clock.h"

#include <QAbstractItemModelTester>
#include <QCoroSignal>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <memory>

// Lets tests call members of AlertsHistoryScreenState that they cannot reach otherwise; each
// wrapper forwards its arguments unchanged and returns whatever the member returns.
struct AlertsHistoryScreenStateTestAccess {
    static auto buildList(AlertsHistoryScreenState &object, auto &&...args)
    {
        return object.buildList(std::forward<decltype(args)>(args)...);
    }
    static auto dayLabel(AlertsHistoryScreenState &object, auto &&...args)
    {
        return object.dayLabel(std::forward<decltype(args)>(args)...);
    }
    static auto firedAgo(AlertsHistoryScreenState &object, auto &&...args)
    {
        return object.firedAgo(std::forward<decltype(args)>(args)...);
    }
    static auto line(AlertsHistoryScreenState &object, auto &&...args)
    {
        return object.line(std::forward<decltype(args)>(args)...);
    }
    static auto runRefresh(AlertsHistoryScreenState &object, auto &&...args)
    {
        return object.runRefresh(std::forward<decltype(args)>(args)...);
    }
};

using namespace Qt::StringLiterals;

namespace {

// A load the test completes by hand.
using LoadGate = AnswerGate<QList<AlertEvent>>;

// Builds a minimal alert; createdAt is milliseconds since the epoch, and every other field keeps
// its default unless a test sets it.
AlertEvent alert(QString channel, std::int64_t createdAt, QString kind = u"live"_s)
{
    AlertEvent e;
    e.channelId = std::move(channel);
    e.createdAt = createdAt;
    e.kind = std::move(kind);
    return e;
}

// Parses ISO text and then sets the zone, so a time written without an offset is read as
// wall-clock time in that zone; this is how each test pins "now" and creation times to one zone.
QDateTime local(const QString &text, const QTimeZone &zone)
{
    QDateTime t = QDateTime::fromString(text, Qt::ISODate);
    t.setTimeZone(zone);
    return t;
}
}  // namespace

// Every slot builds its own Fixture, so no screen, gate or recorded call is shared between test
// functions or data rows.
class AlertsHistoryScreenTest : public QObject {
    Q_OBJECT

    struct Fixture {
        QList<LoadGate *> gates;  // one per load, in order
        QStringList calls;        // markWatched / open, in order
        // Read through a lambda each time the screen asks, so a test can change it after make and
        // the screen sees the new value.
        bool testBuilds = false;
        // Copied into the clock by make, so it must be set before make is called.
        QDateTime now;
        // Also copied into the clock by make, so it must be set before make to affect formatting.
        QTimeZone zone = QTimeZone("Europe/Berlin");
        TestClock clock;
        std::unique_ptr<AlertsHistoryScreenState> screen;

        LoadGate *gate(int i) { return gates.at(i); }

        // Wires the stub sources and creates the screen; calling it again replaces the screen but
        // keeps the gates and calls gathered so far.
        AlertsHistoryScreenState &make()
        {
            AlertsHistoryScreenState::Sources s;
            // Each call counts as one load: a new gate is recorded in call order, so gate(0) is
            // the first load, gate(1) the next, and so on.
            s.recentAlerts = [this] {
                auto *g = new LoadGate;
                gates.append(g);
                return g->answer(u"the back end refused"_s);
            };
            s.testBuildsEnabled = [this] { return testBuilds; };
            s.markWatched = [this](const QString &id) { calls.append(u"markWatched "_s + id); };
            // Records the URL fully encoded, so spaces in video ids show as %20 in expected calls;
            // returning true reports the open as done.
            s.openUrl = [this](const QUrl &url) {
                calls.append(u"open "_s + url.toString(QUrl::FullyEncoded));
                return true;
            };
            // The clock gets the current time and zone here, so everything the screen formats is
            // relative to the fixture's now and zone.
            clock.set(now);
            clock.setZone(zone);
            s.clock = &clock;
            screen = std::make_unique<AlertsHistoryScreenState>(s);
            return *screen;
        }
        // The screen is destroyed before the gates it loaded from, so no gate is freed while the
        // screen may still hold a pending answer from it; the gates are owned here and deleted
        // together.
        ~Fixture()
        {
            screen.reset();
            qDeleteAll(gates);
        }
    };

    // Reduces groups to their labels, in order, so whole groupings can be compared with one
    // QStringList.
    static QStringList labelsOf(const QList<AlertGroupRow> &groups)
    {
        QStringList out;
        for (const AlertGroupRow &g : groups)
            out.append(g.label);
        return out;
    }
    // Reduces a group to the list positions of its cards, which shows both grouping and order.
    static QList<int> indicesOf(const AlertGroupRow &group)
    {
        QList<int> out;
        for (const AlertCardRow &c : group.cards)
            out.append(c.index);
        return out;
    }

private slots:
    void initTestCase()
    {
        // Fixes the base URLs that the expected thumbnail and watch links below are built from.
        BuildSettings::setInstance(QJsonObject{
            {u"youtubeWatchUrl"_s, u"https://www.youtube.com"_s},
            {u"productWatchUrl"_s, u"https://watch.vantorel.example"_s},
            {u"youtubeImageUrl"_s, u"https://i.ytimg.com"_s},
        });
        // Guards the many rows that depend on this zone; without zone data every Berlin row would
        // be meaningless.
        QVERIFY(QTimeZone("Europe/Berlin").isValid());
    }

    // Day labels count calendar days in the local zone, across midnight and clock changes.
    void dayLabel_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("createdAt");  // local time, or "@ms" since the epoch
        QTest::addColumn<QString>("label");
        // Midnight belongs to the day it starts, so 00:00 on the same date is still Today.
        QTest::newRow("today, midnight") << "Europe/Berlin"
                                         << "2026-02-03T12:00:00"
                                         << "2026-02-03T00:00:00"
                                         << "Today";
        // Only 40 minutes have passed, but the calendar date changed, so the label is Yesterday.
        QTest::newRow("23:30 seen at 00:10") << "Europe/Berlin"
                                             << "2026-02-04T00:10:00"
                                             << "2026-02-03T23:30:00"
                                             << "Yesterday";
        // Clocks go forward in Berlin during 29 March, so 28 March 00:00 to 29 March 00:30 is 23.5
        // hours; dividing elapsed hours by 24 would give 0 days and Today, while calendar days
        // give 1.
        QTest::newRow("yesterday, clocks forward overnight (23.5 h)") << "Europe/Berlin"
                                                                      << "2026-03-29T00:30:00"
                                                                      << "2026-03-28T00:00:00"
                                                                      << "Yesterday";
        // Clocks go back during 25 October, so 24 October 00:10 to 25 October 23:50 is 48 h 40 m;
        // dividing by 24 would give 2 days and a weekday, while calendar days give 1.
        QTest::newRow("yesterday, clocks back overnight (48 h 40 m)") << "Europe/Berlin"
                                                                      << "2026-10-25T23:50:00"
                                                                      << "2026-10-24T00:10:00"
                                                                      << "Yesterday";
        QTest::newRow("yesterday, New York clocks forward") << "America/New_York"
                                                            << "2026-03-08T23:59:00"
                                                            << "2026-03-07T00:00:00"
                                                            << "Yesterday";
        QTest::newRow("2 days: weekday") << "Europe/Berlin"
                                         << "2026-02-10T09:00:00"
                                         << "2026-02-08T09:00:00"
                                         << "Sunday";
        // Six calendar days back is the last day that still gets a weekday name.
        QTest::newRow("6 days: weekday") << "Europe/Berlin"
                                         << "2026-02-10T09:00:00"
                                         << "2026-02-04T23:59:00"
                                         << "Wednesday";
        // Seven calendar days back switches to a day/month/year date.
        QTest::newRow("7 days: date") << "Europe/Berlin"
                                      << "2026-02-10T09:00:00"
                                      << "2026-02-03T10:00:00"
                                      << "3/2/2026";
        // 28 March 00:00 to 4 April 00:30 spans the spring clock change and is 167.5 hours, under
        // 7 × 24; only counting calendar days reaches 7 and the date form.
        QTest::newRow("7 calendar days over clocks forward (167.5 h)") << "Europe/Berlin"
                                                                       << "2026-04-04T00:30:00"
                                                                       << "2026-03-28T00:00:00"
                                                                       << "28/3/2026";
        // Dates after today get a weekday name, however far ahead they are.
        QTest::newRow("after today: weekday") << "Europe/Berlin"
                                              << "2026-02-10T09:00:00"
                                              << "2026-02-12T08:00:00"
                                              << "Thursday";
        QTest::newRow("a year after today") << "Europe/Berlin"
                                            << "2026-02-10T09:00:00"
                                            << "2027-02-10T09:00:00"
                                            << "Wednesday";
        QTest::newRow("epoch, UTC") << "UTC"
                                    << "2026-02-10T09:00:00"
                                    << "@0"
                                    << "1/1/1970";
        // Epoch 0 in New York is 19:00 on 31 December 1969, so the date comes from local time, not
        // UTC.
        QTest::newRow("epoch, behind UTC") << "America/New_York"
                                           << "2026-02-10T09:00:00"
                                           << "@0"
                                           << "31/12/1969";
        QTest::newRow("no leading zeros") << "UTC"
                                          << "2026-02-10T09:00:00"
                                          << "2025-01-05T09:00:00"
                                          << "5/1/2025";
    }
    // A createdAt of "@<ms>" is taken as raw epoch milliseconds; any other value is read as local
    // time in the row's zone.
    void dayLabel()
    {
        QFETCH(QString, zone);
        QFETCH(QString, now);
        QFETCH(QString, createdAt);
        QFETCH(QString, label);
        Fixture f;
        f.zone = QTimeZone(zone.toLatin1());
        QVERIFY(f.zone.isValid());
        f.now = local(now, f.zone);
        AlertsHistoryScreenState &s = f.make();
        const std::int64_t ms =
            createdAt.startsWith('@') ? createdAt.mid(1).toLongLong() : local(createdAt, f.zone).toMSecsSinceEpoch();
        QCOMPARE(AlertsHistoryScreenStateTestAccess::dayLabel(s, ms), label);
    }

    // Both extremes of int64 lie outside the range QDateTime can represent; the label must still
    // be non-empty rather than blank.
    void dayLabelOutsideCalendar()
    {
        Fixture f;
        f.now = local(u"2026-02-10T09:00:00"_s, f.zone);
        AlertsHistoryScreenState &s = f.make();
        for (std::int64_t ms : {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()})
            QVERIFY(!AlertsHistoryScreenStateTestAccess::dayLabel(s, ms).isEmpty());
    }

    void firedAgo_data()
    {
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<QString>("text");
        // Ages under 60 s, and negative ages (alerts dated in the future), read as just now.
        QTest::newRow("0 s") << qint64(0) << "Alerted just now";
        QTest::newRow("59 s") << qint64(59) << "Alerted just now";
        QTest::newRow("in the future") << qint64(-3600) << "Alerted just now";
        QTest::newRow("1 m") << qint64(60) << "Alerted 1m ago";
        QTest::newRow("59 m 59 s") << qint64(3599) << "Alerted 59m ago";
        QTest::newRow("60 m") << qint64(3600) << "Alerted 1h ago";
        // 3660 s is 61 whole minutes, so 1h 1m; minutes are shown only when non-zero.
        QTest::newRow("61 m") << qint64(3660) << "Alerted 1h 1m ago";
        // Now is 00:10, so this alert came at 23:30 the day before; the age counts elapsed time,
        // not calendar days.
        QTest::newRow("40 m over midnight") << qint64(40 * 60) << "Alerted 40m ago";
        QTest::newRow("1439 m") << qint64(1439 * 60) << "Alerted 23h 59m ago";
        QTest::newRow("1440 m") << qint64(1440 * 60) << "Alerted 1d ago";
        // From 1440 minutes on, only whole days are shown: 2879 minutes is still 1d.
        QTest::newRow("2879 m") << qint64(2879 * 60) << "Alerted 1d ago";
        QTest::newRow("2880 m") << qint64(2880 * 60) << "Alerted 2d ago";
    }
    void firedAgo()
    {
        QFETCH(qint64, ageSeconds);
        QFETCH(QString, text);
        Fixture f;
        f.now = local(u"2026-02-04T00:10:00"_s, f.zone);
        AlertsHistoryScreenState &s = f.make();
        // The age is converted to a creation time by subtracting from now in milliseconds.
        QCOMPARE(AlertsHistoryScreenStateTestAccess::firedAgo(s, f.now.toMSecsSinceEpoch() - ageSeconds * 1000), text);
    }

    // int64 min gives a huge positive age that must end in days without overflowing into nonsense;
    // int64 max lies in the future and reads as just now.
    void firedAgoExtremes()
    {
        Fixture f;
        f.now = local(u"2026-02-04T00:10:00"_s, f.zone);
        AlertsHistoryScreenState &s = f.make();
        QVERIFY(AlertsHistoryScreenStateTestAccess::firedAgo(s, std::numeric_limits<std::int64_t>::min())
                    .endsWith(u"d ago"_s));
        QCOMPARE(AlertsHistoryScreenStateTestAccess::firedAgo(s, std::numeric_limits<std::int64_t>::max()),
                 u"Alerted just now"_s);
        // No createdAt (0): days since the epoch.
        QCOMPARE(AlertsHistoryScreenStateTestAccess::firedAgo(s, 0),
                 u"Alerted %1d ago"_s.arg(f.now.toMSecsSinceEpoch() / 86'400'000));
    }

    // The live line reads only actualStartTime, the upcoming line only scheduledStartTime, and
    // both show local hours and minutes in Berlin.
    void line_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("actual");
        QTest::addColumn<QVariant>("scheduled");
        QTest::addColumn<QString>("line");
        const QVariant none;
        // 14:05Z is 15:05 in Berlin's winter time (UTC+1).
        QTest::newRow("live, UTC time") << "live" << QVariant("2026-02-03T14:05:00Z") << none << "Went live at 15:05";
        // 09:07 at −05:00 is 14:07Z, so 15:07 in Berlin.
        QTest::newRow("live, offset") << "live" << QVariant("2026-02-03T09:07:00-05:00") << none
                                      << "Went live at 15:07";
        QTest::newRow("live, no zone is local")
            << "live" << QVariant("2026-02-03T09:07") << none << "Went live at 09:07";
        // A live alert with only a scheduled time falls back to the plain text, so the scheduled
        // time is never used for it.
        QTest::newRow("live, none") << "live" << none << QVariant("2026-02-03T14:05:00Z") << "Went live";
        QTest::newRow("live, empty") << "live" << QVariant("") << none << "Went live";
        QTest::newRow("live, unreadable") << "live" << QVariant("soon") << none << "Went live";
        QTest::newRow("upcoming") << "upcoming" << none << QVariant("2026-02-03T18:00:00+01:00")
                                  << "Live scheduled for 18:00";
        // In July Berlin is UTC+2, so 06:30Z is 08:30.
        QTest::newRow("upcoming, summer time")
            << "upcoming" << none << QVariant("2026-07-01T06:30:00Z") << "Live scheduled for 08:30";
        QTest::newRow("upcoming, unreadable")
            << "upcoming" << none << QVariant("2026-13-45T99:00") << "Scheduled a live stream";
        QTest::newRow("upcoming, none") << "upcoming" << QVariant("2026-02-03T14:05:00Z") << none
                                        << "Scheduled a live stream";
        QTest::newRow("new video") << "newVideo" << QVariant("2026-02-03T14:05:00Z") << none << "Posted a new video";
        QTest::newRow("other kind") << "mystery" << none << QVariant("2026-02-03T14:05:00Z") << "Alert";
        // Kind matching is case-sensitive: "Live" is treated as an unknown kind.
        QTest::newRow("kind letter case counts") << "Live" << QVariant("2026-02-03T14:05:00Z") << none << "Alert";
    }
    void line()
    {
        QFETCH(QString, kind);
        QFETCH(QVariant, actual);
        QFETCH(QVariant, scheduled);
        QFETCH(QString, line);
        Fixture f;
        f.now = local(u"2026-02-03T20:00:00"_s, f.zone);
        AlertsHistoryScreenState &s = f.make();
        AlertEvent e = alert(u"UC1"_s, 0, kind);
        if (actual.isValid())
            e.actualStartTime = actual.toString();
        if (scheduled.isValid())
            e.scheduledStartTime = scheduled.toString();
        QCOMPARE(AlertsHistoryScreenStateTestAccess::line(s, e), line);
    }

    void cards_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("videoId");
        QTest::addColumn<bool>("hasVideo");
        QTest::addColumn<QString>("thumbUrl");
        QTest::addColumn<QString>("buttonText");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QString>("badgeIcon");
        QTest::addColumn<QString>("badgeRole");
        // The thumbnail is the image base URL plus /vi/<id>/hqdefault.jpg; only live cards get a
        // filled Watch button and the live badge role.
        QTest::newRow("live") << "live" << QVariant("abc_-1") << true << "https://i.ytimg.com/vi/abc_-1/hqdefault.jpg"
                              << "Watch" << true << "sensors"
                              << "live";
        // The space in the id is percent-encoded in the thumbnail URL, so "v 1" becomes v%201.
        QTest::newRow("upcoming") << "upcoming" << QVariant("v 1") << true
                                  << "https://i.ytimg.com/vi/v%201/hqdefault.jpg"
                                  << "Open" << false << "schedule"
                                  << "primary";
        QTest::newRow("new video") << "newVideo" << QVariant("x") << true << "https://i.ytimg.com/vi/x/hqdefault.jpg"
                                   << "Open" << false << "ondemand_video"
                                   << "tertiary";
        QTest::newRow("other kind") << "digest" << QVariant("x") << true << "https://i.ytimg.com/vi/x/hqdefault.jpg"
                                    << "Open" << false << "notifications"
                                    << "primary";
        // With no video id there is no thumbnail, but the button and badge still follow the kind.
        QTest::newRow("no video id") << "live" << QVariant() << false << ""
                                     << "Watch" << true << "sensors"
                                     << "live";
        QTest::newRow("empty video id") << "upcoming" << QVariant("") << false << ""
                                        << "Open" << false << "schedule"
                                        << "primary";
    }
    void cards()
    {
        QFETCH(QString, kind);
        QFETCH(QVariant, videoId);
        QFETCH(bool, hasVideo);
        QFETCH(QString, thumbUrl);
        QFETCH(QString, buttonText);
        QFETCH(bool, filled);
        QFETCH(QString, badgeIcon);
        QFETCH(QString, badgeRole);
        Fixture f;
        f.now = local(u"2026-02-03T20:00:00"_s, f.zone);
        AlertsHistoryScreenState &s = f.make();
        // Created 61 minutes before now, so every card's age must read 1h 1m.
        AlertEvent e = alert(u"UC1"_s, f.now.toMSecsSinceEpoch() - 61 * 60'000, kind);
        if (videoId.isValid())
            e.videoId = videoId.toString();
        // The index passed in is copied to the card unchanged; open later uses such indices.
        const AlertCardRow card = s.cardFor(e, 3);
        QCOMPARE(card.index, 3);
        QCOMPARE(card.hasVideo, hasVideo);
        QCOMPARE(card.thumbUrl, thumbUrl);
        QCOMPARE(card.buttonText, buttonText);
        QCOMPARE(card.buttonFilled, filled);
        QCOMPARE(card.badgeIcon, badgeIcon);
        QCOMPARE(card.badgeRole, badgeRole);
        QCOMPARE(card.lineIsLive, kind == u"live"_s);
        QCOMPARE(card.age, u"Alerted 1h 1m ago"_s);
    }

    void cardTexts_data()
    {
        QTest::addColumn<QVariant>("channelName");
        QTest::addColumn<QVariant>("title");
        QTest::addColumn<QVariant>("avatar");
        QTest::addColumn<QString>("channelTitle");
        QTest::addColumn<bool>("hasTitle");
        QTest::addColumn<QString>("avatarUrl");
        const QVariant none;
        // The channel name is passed through as given, markup included; only an https avatar URL
        // is kept.
        QTest::newRow("all given") << QVariant("Nadia <b>Live</b>") << QVariant("Stream #1")
                                   << QVariant("https://yt3.example/a.jpg") << "Nadia <b>Live</b>" << true
                                   << "https://yt3.example/a.jpg";
        // With no channel name the channel id stands in as the title.
        QTest::newRow("no name: the channel id") << none << none << none << "UC1" << false << "";
        QTest::newRow("empty title") << QVariant("N") << QVariant("") << none << "N" << false << "";
        // Avatars over plain http, file URLs and unparsable text all give an empty avatar URL.
        QTest::newRow("http avatar dropped")
            << QVariant("N") << none << QVariant("http://yt3.example/a.jpg") << "N" << false << "";
        QTest::newRow("file avatar dropped")
            << QVariant("N") << none << QVariant("file:///etc/passwd") << "N" << false << "";
        QTest::newRow("garbage avatar dropped")
            << QVariant("N") << none << QVariant("::not a url") << "N" << false << "";
    }
    void cardTexts()
    {
        QFETCH(QVariant, channelName);
        QFETCH(QVariant, title);
        QFETCH(QVariant, avatar);
        QFETCH(QString, channelTitle);
        QFETCH(bool, hasTitle);
        QFETCH(QString, avatarUrl);
        Fixture f;
        f.now = local(u"2026-02-03T20:00:00"_s, f.zone);
        AlertsHistoryScreenState &s = f.make();
        AlertEvent e = alert(u"UC1"_s, 0);
        if (channelName.isValid())
            e.channelName = channelName.toString();
        if (title.isValid())
            e.title = title.toString();
        if (avatar.isValid())
            e.channelThumbnailUrl = avatar.toString();
        const AlertCardRow card = s.cardFor(e, 0);
        QCOMPARE(card.channelTitle, channelTitle);
        QCOMPARE(card.hasTitle, hasTitle);
        QCOMPARE(card.avatarUrl, avatarUrl);
    }

    // Groups follow the first occurrence of each label; alerts keep the list order; nothing is sorted.
    void grouping_data()
    {
        QTest::addColumn<QList<int>>("daysAgo");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<QList<int>>>("cards");
        QTest::newRow("today, yesterday, today")
            << QList<int>{0, 1, 0} << QStringList{"Today", "Yesterday"} << QList<QList<int>>{{0, 2}, {1}};
        QTest::newRow("older first, by label wherever it stands")
            << QList<int>{8, 1, 0, 1, 8} << QStringList{"2/2/2026", "Yesterday", "Today"}
            << QList<QList<int>>{{0, 4}, {1, 3}, {2}};
        QTest::newRow("one") << QList<int>{3} << QStringList{"Saturday"} << QList<QList<int>>{{0}};
    }
    void grouping()
    {
        QFETCH(QList<int>, daysAgo);
        QFETCH(QStringList, labels);
        QFETCH(QList<QList<int>>, cards);
        Fixture f;
        // Each event below is d days before this Tuesday 09:00 and a further minute earlier, e.g.
        // 8 days gives 2 February 08:59, labelled 2/2/2026.
        f.now = local(u"2026-02-10T09:00:00"_s, f.zone);  // a Tuesday
        AlertsHistoryScreenState &s = f.make();
        QList<AlertEvent> events;
        for (int d : daysAgo)
            events.append(
                alert(u"UC"_s + QString::number(events.size()), f.now.addDays(-d).addSecs(-60).toMSecsSinceEpoch()));
        const QList<AlertGroupRow> groups = AlertsHistoryScreenStateTestAccess::buildList(s, events);
        QCOMPARE(labelsOf(groups), labels);
        for (int g = 0; g < groups.size(); ++g) {
            QCOMPARE(indicesOf(groups.at(g)), cards.at(g));
            // Each group's heading is its label in upper case.
            QCOMPARE(groups.at(g).heading, labels.at(g).toUpper());
        }
    }

    // The groups reach QML as a list model: one row per day group, keyed by its label; a refresh
    // empties it while it loads, and the new load fills it again.
    void groupModel()
    {
        Fixture f;
        f.now = local(u"2026-02-10T09:00:00"_s, f.zone);
        AlertsHistoryScreenState &s = f.make();
        AlertGroupListModel *model = s.groups();
        // The tester checks the model's signals and structure on every change made during this
        // test.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // initState starts load 0; the model stays empty until that gate answers.
        s.initState();
        QCOMPARE(model->count(), 0);
        const std::int64_t today = f.now.toMSecsSinceEpoch(), yesterday = f.now.addDays(-1).toMSecsSinceEpoch();
        // Two events from today and one from yesterday become two rows, with Today first because
        // it occurs first.
        f.gate(0)->succeed({alert(u"a"_s, today), alert(u"b"_s, yesterday), alert(u"c"_s, today)});
        QCOMPARE(model->count(), 2);
        const QHash<int, QByteArray> roles = model->roleNames();
        // The model exposes exactly two roles, "key" and "row"; role looks them up by name.
        QCOMPARE(roles.size(), 2);
        const auto role = [&](int row, const char *name) { return model->data(model->index(row), roles.key(name)); };
        QCOMPARE(role(0, "key").toString(), u"Today"_s);
        QCOMPARE(role(1, "key").toString(), u"Yesterday"_s);
        const AlertGroupRow first = role(0, "row").value<AlertGroupRow>();
        // The row role carries the same AlertGroupRow the model keeps in rows().
        QCOMPARE(first, model->rows().at(0));
        QCOMPARE(indicesOf(first), (QList<int>{0, 2}));
        // QML reads the cards as a list of alertCardRow values.
        const QVariantList cards = first.cardList();
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards.at(1).value<AlertCardRow>(), first.cards.at(1));
        // No display role, no data past the last row, and no child rows: the model is a flat list.
        QVERIFY(!model->data(model->index(0), Qt::DisplayRole).isValid());
        QVERIFY(!role(2, "key").isValid());
        QCOMPARE(model->rowCount(model->index(0)), 0);

        // refresh must empty the model with a single reset, not row by row.
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        s.refresh();
        QCOMPARE(model->count(), 0);
        QCOMPARE(resets.size(), 1);
        // The refresh's own load is gate 1; its reply fills the model again.
        f.gate(1)->succeed({alert(u"d"_s, yesterday)});
        QCOMPARE(model->count(), 1);
        QCOMPARE(role(0, "key").toString(), u"Yesterday"_s);
    }

    // Test alerts are listed only while test builds are received; the flag is read after the reply.
    void testAlertFilter_data()
    {
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QList<bool>>("isTest");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("shown");
        // Every test alert is hidden while the flag is off, so a reply of only test alerts counts
        // as Empty, not Loaded.
        QTest::newRow("off, only tests") << false << QList<bool>{true, true} << int(AlertsHistoryScreenState::Empty)
                                         << QStringList{};
        QTest::newRow("on, only tests") << true << QList<bool>{true, true} << int(AlertsHistoryScreenState::Loaded)
                                        << QStringList{"a0", "a1"};
        QTest::newRow("off, mixed keeps order") << false << QList<bool>{false, true, false, true}
                                                << int(AlertsHistoryScreenState::Loaded) << QStringList{"a0", "a2"};
        QTest::newRow("off, empty reply")
            << false << QList<bool>{} << int(AlertsHistoryScreenState::Empty) << QStringList{};
    }
    // The flag starts at the opposite value and is switched just before the reply, so the outcome
    // proves it is read after the reply arrives.
    void testAlertFilter()
    {
        QFETCH(bool, flag);
        QFETCH(QList<bool>, isTest);
        QFETCH(int, status);
        QFETCH(QStringList, shown);
        Fixture f;
        f.now = local(u"2026-02-10T09:00:00"_s, f.zone);
        f.testBuilds = !flag;  // the value when the load starts does not count
        AlertsHistoryScreenState &s = f.make();
        s.initState();
        // Status is Loading while gate 0 is still open.
        QCOMPARE(s.status(), AlertsHistoryScreenState::Loading);
        QList<AlertEvent> reply;
        for (bool t : isTest) {
            AlertEvent e = alert(u"a"_s + QString::number(reply.size()), f.now.toMSecsSinceEpoch());
            e.isTest = t;
            reply.append(e);
        }
        f.testBuilds = flag;
        f.gate(0)->succeed(reply);
        QCOMPARE(int(s.status()), status);
        QStringList ids;
        for (const AlertEvent &e : s.events())
            ids.append(e.channelId);
        QCOMPARE(ids, shown);
    }

    // Each refresh replaces the load being shown; an older load that ends later changes nothing.
    void newestLoadWins_data()
    {
        // For example, "1s 0s" means load 1 succeeds and then load 0 succeeds.
        QTest::addColumn<QString>("script");  // per step: <load><s|f>, e.g. "1s 0s"
        QTest::addColumn<int>("statusAfterFirst");
        QTest::addColumn<int>("statusAfterBoth");
        const int loading = AlertsHistoryScreenState::Loading, loaded = AlertsHistoryScreenState::Loaded,
                  failed = AlertsHistoryScreenState::Failed;
        // Once load 1 has ended, a late answer from load 0, success or failure, leaves the status
        // alone.
        QTest::newRow("newer first, older succeeds late") << "1s 0s" << loaded << loaded;
        QTest::newRow("newer first, older fails late") << "1s 0f" << loaded << loaded;
        // Load 0 answering first is ignored, so the status stays Loading until load 1 ends.
        QTest::newRow("older first is dropped") << "0s 1s" << loading << loaded;
        QTest::newRow("older fails first, newer succeeds") << "0f 1s" << loading << loaded;
        QTest::newRow("older succeeds first, newer fails") << "0s 1f" << loading << failed;
    }
    void newestLoadWins()
    {
        QFETCH(QString, script);
        QFETCH(int, statusAfterFirst);
        QFETCH(int, statusAfterBoth);
        Fixture f;
        f.now = local(u"2026-02-10T09:00:00"_s, f.zone);
        AlertsHistoryScreenState &s = f.make();
        QAbstractItemModelTester tester(s.groups(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // initState starts load 0 and refresh starts load 1, so two gates must exist before any
        // answer.
        s.initState();
        s.refresh();
        QCOMPARE(f.gates.size(), 2);
        QCOMPARE(s.loadCount(), 2);
        const QStringList steps = script.split(' ');
        for (int i = 0; i < steps.size(); ++i) {
            // The first character is the gate index, the second says whether it succeeds ("s") or
            // fails.
            const int load = steps.at(i).at(0).digitValue();
            if (steps.at(i).at(1) == 's')
                f.gate(load)->succeed({alert(u"from load %1"_s.arg(load), f.now.toMSecsSinceEpoch())});
            else
                f.gate(load)->fail();
            QCOMPARE(int(s.status()), i == 0 ? statusAfterFirst : statusAfterBoth);
        }
        // Whenever the final state is Loaded, the shown events must come from load 1.
        if (s.status() == AlertsHistoryScreenState::Loaded)
            QCOMPARE(s.events().first().channelId, u"from load 1"_s);
    }

    // A refresh completes when its own load has ended, also when it failed; "Retry" shows the
    // progress again, then the outcome.
    void refreshAndRetry()
    {
        Fixture f;
        f.now = local(u"2026-02-10T09:00:00"_s, f.zone);
        AlertsHistoryScreenState &s = f.make();
        QAbstractItemModelTester tester(s.groups(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changes(&s, &AlertsHistoryScreenState::changed);
        s.initState();
        // A second initState starts no second load.
        s.initState();  // once only
        QCOMPARE(f.gates.size(), 1);
        f.gate(0)->fail();
        QCOMPARE(s.status(), AlertsHistoryScreenState::Failed);
        QCOMPARE(s.groups()->count(), 0);

        QSignalSpy refreshing(&s, &AlertsHistoryScreenState::refreshingChanged);
        // The pull sets refreshing at once and starts load 1.
        s.pullRefresh();
        QVERIFY(s.refreshing());
        // A second pull while the first is still running starts no further load.
        s.pullRefresh();  // one gesture at a time
        QCOMPARE(f.gates.size(), 2);
        QCOMPARE(s.status(), AlertsHistoryScreenState::Loading);
        f.gate(1)->succeed({});
        QCOMPARE(s.status(), AlertsHistoryScreenState::Empty);
        QVERIFY(!s.refreshing());
        // refreshingChanged fires twice: once on, once off when load 1 ends.
        QCOMPARE(refreshing.size(), 2);

        // runRefresh itself: waits for its load, also a failing one.
        bool done = false;
        // QCoro tasks start running right away, so this coroutine reaches the co_await, starts
        // load 2 and suspends before done is checked.
        auto task = [](AlertsHistoryScreenState *screen, bool *flag) -> QCoro::Task<> {
            co_await AlertsHistoryScreenStateTestAccess::runRefresh(*screen);
            *flag = true;
        }(&s, &done);
        QVERIFY(!done);
        // A failed load still ends the refresh, so the coroutine resumes and sets the flag.
        f.gate(2)->fail();
        QVERIFY(done);
        QCOMPARE(s.status(), AlertsHistoryScreenState::Failed);
        // The task is held in a local until the test ends.
        Q_UNUSED(task);
    }

    // The screen may go while a load is under way; the reply then changes nothing.
    void screenGoneBeforeReply()
    {
        Fixture f;
        f.now = local(u"2026-02-10T09:00:00"_s, f.zone);
        // Load 0 is started, then the screen is destroyed while that gate is still open.
        f.make().initState();
        f.screen.reset();
        f.gate(0)->succeed({alert(u"late"_s, 0)});
        // The test passes as long as answering a gate whose screen is gone does not crash.
        QVERIFY(true);
    }

    void open_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("videoId");
        QTest::addColumn<QStringList>("calls");
        // Live alerts mark the video watched and then open the product page with the id
        // percent-encoded; other kinds open the YouTube watch page.
        QTest::newRow("live: the product's page")
            << "live" << QVariant("ab c")
            << QStringList{"markWatched ab c", "open https://watch.vantorel.example/watch?video=ab%20c"};
        QTest::newRow("upcoming: YouTube")
            << "upcoming" << QVariant("v1") << QStringList{"markWatched v1", "open https://www.youtube.com/watch?v=v1"};
        QTest::newRow("new video: YouTube")
            << "newVideo" << QVariant("v1") << QStringList{"markWatched v1", "open https://www.youtube.com/watch?v=v1"};
        QTest::newRow("test video: the controller ignores it, the link opens")
            << "live" << QVariant("TEST_SPOOF_VIDEO")
            << QStringList{"markWatched TEST_SPOOF_VIDEO",
                           "open https://watch.vantorel.example/watch?video=TEST_SPOOF_VIDEO"};
        // An empty or missing id makes open do nothing at all.
        QTest::newRow("empty id: nothing") << "live" << QVariant("") << QStringList{};
        QTest::newRow("no id: nothing") << "live" << QVariant() << QStringList{};
    }
    void open()
    {
        QFETCH(QString, kind);
        QFETCH(QVariant, videoId);
        QFETCH(QStringList, calls);
        Fixture f;
        f.now = local(u"2026-02-10T09:00:00"_s, f.zone);
        AlertsHistoryScreenState &s = f.make();
        s.initState();
        AlertEvent e = alert(u"UC1"_s, f.now.toMSecsSinceEpoch(), kind);
        if (videoId.isValid())
            e.videoId = videoId.toString();
        // The reply holds one card, so index 0 is the only valid one.
        f.gate(0)->succeed({e});
        s.open(0);
        // Indices past the end and negative indices must add no calls, so the recorded calls are
        // only those from card 0.
        s.open(1);  // no such card
        s.open(-1);
        QCOMPARE(f.calls, calls);
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(AlertsHistoryScreenTest)
#include "alerts_history_screen_test.moc"

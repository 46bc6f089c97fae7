// The channels screen's list model: what each new list reports to the view, and the tiles it
// builds on demand.

#include "features/follows/screen/channel_list_model.h"
#include "features/follows/screen/follows_screen.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

// Forwards all of its arguments, keeping their value category, to FollowsScreenState::tile, the
// function the model's tiles are checked against.
struct FollowsScreenStateTestAccess {
    static auto tile(auto &&...args) { return FollowsScreenState::tile(std::forward<decltype(args)>(args)...); }
};

namespace {
// Builds a channel from its id alone. The name is the id upper-cased, so "b" becomes "B", which
// tilesAreBuiltOnDemand expects as the tile's title. The new-video switch and every other field
// keep their defaults.
DefaultChannel channel(const QString &id, bool enabled = false)
{
    DefaultChannel c;
    c.channelId = id;
    c.enabled = enabled;
    c.name = id.toUpper();
    return c;
}

// Three channels with only the middle one switched on. Each data row copies this list and changes
// only what that row is about.
const QList<DefaultChannel> kThree{channel(QStringLiteral("a")), channel(QStringLiteral("b"), true),
                                   channel(QStringLiteral("c"))};
}  // namespace

class ChannelListModelTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a starting list and a next one, then what setChannels(next) must emit: the
    // number of modelReset signals, whether countChanged fires once, and the rows that get
    // dataChanged, in the order they are emitted.
    void newListReports_data()
    {
        QTest::addColumn<QList<DefaultChannel>>("before");
        QTest::addColumn<QList<DefaultChannel>>("next");
        QTest::addColumn<int>("resets");
        QTest::addColumn<bool>("countChanges");
        QTest::addColumn<QList<int>>("changedRows");

        // Two tile fields change on two rows: enabled on row 2 and newVideoEnabled on row 0. The
        // row expects {0, 2}, so changed rows are reported in ascending order, not in the order
        // they were edited.
        QList<DefaultChannel> switched = kThree;
        switched[2].enabled = true;
        switched[0].newVideoEnabled = true;
        QList<DefaultChannel> unseen = kThree;  // nothing the tile shows
        unseen[1].liveTitle = QStringLiteral("Now");
        unseen[1].recentVideos.append(
            RecentVideo{QStringLiteral("v1"), std::nullopt, std::nullopt, UploadLiveState::none});
        QList<DefaultChannel> sameTile = kThree;  // an empty name shows the id, as no name does
        sameTile[0].name = QString();
        // Differs from sameTile only in row 0's name, which goes from an empty string to absent.
        // Compared with kThree, row 0 goes from "A" to absent, which the tile does show.
        QList<DefaultChannel> unnamed = sameTile;
        unnamed[0].name = std::nullopt;
        QList<DefaultChannel> live = kThree;
        live[1].liveStatus = LiveStatus::live;
        // The same three channels with the first two swapped. The count stays at three, but the
        // rows expect one reset rather than per-row changes.
        QList<DefaultChannel> reordered{kThree.at(1), kThree.at(0), kThree.at(2)};

        // An identical copy and an equal list in fresh storage must both report nothing, so the
        // comparison goes by value.
        QTest::newRow("same list, copied") << kThree << QList<DefaultChannel>(kThree) << 0 << false << QList<int>();
        QTest::newRow("equal list, new storage")
            << kThree << QList<DefaultChannel>(kThree.begin(), kThree.end()) << 0 << false << QList<int>();
        QTest::newRow("two switches") << kThree << switched << 0 << false << QList<int>{0, 2};
        QTest::newRow("fields the tile does not show") << kThree << unseen << 0 << false << QList<int>();
        QTest::newRow("live now") << kThree << live << 0 << false << QList<int>{1};
        QTest::newRow("name absent, was empty") << sameTile << unnamed << 0 << false << QList<int>();
        QTest::newRow("name absent, was set") << kThree << unnamed << 0 << false << QList<int>{0};
        QTest::newRow("other order") << kThree << reordered << 1 << false << QList<int>();
        // Adding a channel or emptying the list changes the count, so countChanged fires once as
        // well as the reset.
        QTest::newRow("one more") << kThree << (QList<DefaultChannel>(kThree) << channel(QStringLiteral("d"))) << 1
                                  << true << QList<int>();
        QTest::newRow("empty") << kThree << QList<DefaultChannel>() << 1 << true << QList<int>();
    }
    void newListReports()
    {
        QFETCH(QList<DefaultChannel>, before);
        QFETCH(QList<DefaultChannel>, next);
        QFETCH(int, resets);
        QFETCH(bool, countChanges);
        QFETCH(QList<int>, changedRows);
        ChannelListModel model;
        // The tester checks the model's invariants after each change and fails the test through
        // QtTest.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setChannels(before);
        // The spies attach after the first setChannels, so they count only what the second call
        // emits.
        QSignalSpy resetSpy(&model, &QAbstractItemModel::modelReset), changes(&model, &QAbstractItemModel::dataChanged),
            counts(&model, &ChannelListModel::countChanged);
        model.setChannels(next);
        QCOMPARE(resetSpy.size(), resets);
        QCOMPARE(counts.size(), countChanges ? 1 : 0);
        QList<int> changed;
        // Each dataChanged must cover a single row, with the same top-left and bottom-right index,
        // and an empty roles list. The rows are collected in the order the signals arrived.
        for (const QList<QVariant> &args : std::as_const(changes)) {
            const auto from = args.at(0).value<QModelIndex>(), to = args.at(1).value<QModelIndex>();
            QCOMPARE(from, to);
            QCOMPARE(args.at(2).value<QList<int>>(), QList<int>());  // every role
            changed << from.row();
        }
        QCOMPARE(changed, changedRows);
        QCOMPARE(model.count(), int(next.size()));
        // Whether the model reset or patched rows, each tile must end up with the new list's
        // switch value.
        for (int i = 0; i < int(next.size()); ++i)
            QCOMPARE(model.tile(i).enabled, next.at(i).enabled);
    }

    void tilesAreBuiltOnDemand()
    {
        ChannelListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setChannels(kThree);
        const ChannelTileRow expected = FollowsScreenState::tile(kThree.at(1));
        QCOMPARE(model.tile(1), expected);
        QCOMPARE(expected.channelId, QStringLiteral("b"));
        QCOMPARE(expected.title, QStringLiteral("B"));
        QVERIFY(expected.enabled);
        // Every role by its QML name, read from the tile.
        const QHash<int, QByteArray> roles = model.roleNames();
        // Looks up each role number by its QML name through roleNames, then reads row 1.
        const auto role = [&](const char *name) { return model.data(model.index(1), roles.key(name)); };
        // The key joins the row and the id, so row 1 with channel "b" gives "1:b".
        QCOMPARE(role("key").toString(), QStringLiteral("1:b"));
        QCOMPARE(role("channelId").toString(), expected.channelId);
        QCOMPARE(role("title").toString(), expected.title);
        QCOMPARE(role("subtitle").toString(), expected.subtitle);
        QCOMPARE(role("avatarUrl").toString(), expected.avatarUrl);
        QCOMPARE(role("live").toBool(), expected.live);
        QCOMPARE(role("alertsEnabled").toBool(), expected.enabled);
        QCOMPARE(role("newVideoEnabled").toBool(), expected.newVideoEnabled);
        QCOMPARE(role("showNewVideo").toBool(), expected.showNewVideo);
        QCOMPARE(roles.size(), 9);
        // Rows outside 0..count-1 give a default-constructed tile, both one past the end (3 of 3)
        // and negative.
        QCOMPARE(model.tile(3), ChannelTileRow());
        QCOMPARE(model.tile(-1), ChannelTileRow());
        // DisplayRole is not one of the nine roles, and row 3 is not a valid index, so both reads
        // return an invalid QVariant.
        QVERIFY(!model.data(model.index(1), Qt::DisplayRole).isValid());
        QVERIFY(!model.data(model.index(3), roles.key("title")).isValid());
        // A flat list: a valid row has no children.
        QCOMPARE(model.rowCount(model.index(0)), 0);
    }
};

// No window is shown, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(ChannelListModelTest)
#include "channel_list_model_test.moc"

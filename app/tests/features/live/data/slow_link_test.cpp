// A slow but steady link, with the real limits of the API client, against the stand-in back end
// on 127.0.0.1: a "/channels" reply of 5 MB at 20 KB/s (over four minutes) is read whole.
#include "support/backend_fixture.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class SlowLinkTest : public QObject {
    Q_OBJECT
private slots:
    void fiveMegabytesAtTwentyKilobytesASecond()
    {
        BackendStack stack(ApiClient::Options().receiveTimeout);
        QVERIFY(stack.start());
        const ChannelsPage quick = awaitTask(stack.repository->channels());
        QVERIFY(!quick.channels.isEmpty());

        stack.control->fail(QJsonObject{{u"method"_s, u"GET"_s},
                                        {u"path"_s, u"/channels"_s},
                                        {u"rateBytesPerSecond"_s, 20'000},
                                        {u"bodyBytes"_s, 5'000'000}});
        const ChannelsPage slow = awaitTask(stack.repository->channels());
        QCOMPARE(slow.channels.size(), quick.channels.size());
        QCOMPARE(slow.watched, quick.watched);
        const QJsonObject call = stack.control->lastCall();
        QCOMPARE(call.value(u"path"_s).toString(), u"/channels"_s);
        QVERIFY(call.value(u"fault"_s).toBool());
    }
};

QTEST_GUILESS_MAIN(SlowLinkTest)
#include "slow_link_test.moc"

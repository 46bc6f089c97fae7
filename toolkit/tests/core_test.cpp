#include "build_settings/build_settings.h"
#include "errors/exception.h"
#include "observable/observable.h"

#include <QTest>

class CoreTest : public QObject {
    Q_OBJECT
private slots:
    void errorTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exception") << Exception("boom").toString() << "Exception: boom";
        QTest::newRow("state") << StateError("no").toString() << "Bad state: no";
        QTest::newRow("format") << FormatException("x").toString() << "FormatException: x";
        QTest::newRow("timeout") << TimeoutException("late").toString() << "TimeoutException: late";
        QTest::newRow("range") << RangeError("far").toString() << "RangeError: far";
        QTest::newRow("via errorText") << errorText(StateError("s")) << "Bad state: s";
        QTest::newRow("std") << errorText(std::runtime_error("raw")) << "raw";
    }
    void errorTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void observableNotifiesOnlyOnChange()
    {
        Observable<int> value(1);
        QList<int> seen;
        const int id = value.addListener([&](const int &v) { seen << v; });
        value.set(1);
        value.set(2);
        value.set(2);
        value.set(3);
        value.removeListener(id);
        value.set(4);
        QCOMPARE(seen, (QList<int>{2, 3}));
    }

    void observableListsChangeWhenAnotherListIsStored()
    {
        Observable<QList<int>> list;
        int calls = 0;
        list.addListener([&](const QList<int> &) { ++calls; });
        QList<int> a{1, 2};
        list.set(a);
        list.set(list.value());          // same object again: no change
        list.set(QList<int>{1, 2});      // equal contents, another list: a change
        QCOMPARE(calls, 2);
    }

    void listenerMayRemoveItself()
    {
        Observable<int> value;
        int id = 0, calls = 0;
        id = value.addListener([&](const int &) { ++calls; value.removeListener(id); });
        value.set(1);
        value.set(2);
        QCOMPARE(calls, 1);
    }

    void secureUrlRules_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://api.example.com" << true;
        QTest::newRow("http loopback v4") << "http://127.0.0.1:8080" << true;
        QTest::newRow("http loopback 127.x") << "http://127.0.0.2:1" << true;
        QTest::newRow("http localhost") << "http://localhost:9" << true;
        QTest::newRow("http ipv6 loopback") << "http://[::1]:9" << true;
        QTest::newRow("http remote") << "http://api.example.com" << false;
        QTest::newRow("http private") << "http://192.168.1.1" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1" << false;
        QTest::newRow("empty") << "" << false;
    }
    void secureUrlRules()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        BuildSettings settings(QJsonObject{{"u", url}});
        if (allowed)
            QCOMPARE(settings.secureUrl("u"), QUrl(url));
        else
            QVERIFY_THROWS_EXCEPTION(StateError, settings.secureUrl("u"));
    }
};

QTEST_GUILESS_MAIN(CoreTest)
#include "core_test.moc"

/*
 * Qt Test cases for shared core pieces: the text each error type prints, when Observable notifies
 * its listeners, which URLs BuildSettings::secureUrl accepts, and how remoteText strips or wraps
 * bidirectional control characters. Each data-driven case pairs a _data slot that adds rows with a
 * slot that fetches the columns and compares them.
 */
#include "build_settings/build_settings.h"
#include "errors/exception.h"
#include "observable/observable.h"
#include "text/remote_text.h"

#include <QTest>

class CoreTest : public QObject {
    Q_OBJECT
private slots:
    void errorTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Each error type puts its own label before the message; errorText on a plain
        // std::exception gives the bare what() text, as the std row shows.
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
        // Setting 1 while the value is already 1, and setting 2 a second time, notify nobody;
        // after removeListener the set to 4 is not seen, so only 2 and 3 are recorded.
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
        // A change is judged by which list object is stored, not by its contents: storing the held
        // list again is no change, while a separate equal list notifies, so two of the three sets
        // count.
        list.set(list.value());      // same object again: no change
        list.set(QList<int>{1, 2});  // equal contents, another list: a change
        QCOMPARE(calls, 2);
    }

    void listenerMayRemoveItself()
    {
        Observable<int> value;
        int id = 0, calls = 0;
        // id is captured by reference so the lambda reads the value addListener returned; removing
        // itself during a notification must keep the second set from reaching it.
        id = value.addListener([&](const int &) {
            ++calls;
            value.removeListener(id);
        });
        value.set(1);
        value.set(2);
        QCOMPARE(calls, 1);
    }

    void secureUrlRules_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        // Plain http passes only for loopback hosts (any 127.x address, localhost and [::1]); a
        // private-network address, another scheme or an empty value throws StateError.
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

    void remoteTextReadsInTheOrderWritten_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("shown");
        // Text holding right-to-left characters is wrapped between FSI and PDI so it stays an
        // isolated run. Overrides, embeddings and isolates in the input are dropped, while the
        // right-to-left mark is kept; left-to-right text such as CJK is returned unwrapped.
        const QString fsi(QChar(0x2068)), pdi(QChar(0x2069));
        const QString hebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD");
        QTest::newRow("plain") << QStringLiteral("Harbor Lights 24/7") << QStringLiteral("Harbor Lights 24/7");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("right-to-left override") << QStringLiteral("\u202Eevil.exe") << QStringLiteral("evil.exe");
        QTest::newRow("embeddings and pop")
            << QStringLiteral("a\u202Ab\u202Bc\u202Cd\u202De") << QStringLiteral("abcde");
        QTest::newRow("isolates") << QStringLiteral("\u2066a\u2067b\u2068c\u2069") << QStringLiteral("abc");
        QTest::newRow("right-to-left name isolated") << hebrew << fsi + hebrew + pdi;
        QTest::newRow("override in a right-to-left name")
            << QStringLiteral("\u202E") + hebrew + QStringLiteral(" 2") << fsi + hebrew + QStringLiteral(" 2") + pdi;
        QTest::newRow("Arabic letter") << QStringLiteral("\u0628x") << fsi + QStringLiteral("\u0628x") + pdi;
        QTest::newRow("right-to-left mark kept")
            << QStringLiteral("a\u200Fb") << fsi + QStringLiteral("a\u200Fb") + pdi;
        QTest::newRow("CJK and emoji unchanged")
            << QStringLiteral("\u6771\u4EAC \U0001F3AE") << QStringLiteral("\u6771\u4EAC \U0001F3AE");
        QTest::newRow("right-to-left beyond the BMP")
            << QStringLiteral("\U00010900") << fsi + QStringLiteral("\U00010900") + pdi;
        // An unpaired high surrogate survives as it is, while the override after it is still
        // removed.
        QTest::newRow("lone surrogate kept")
            << QString(QChar(0xD800)) + QStringLiteral("\u202E") << QString(QChar(0xD800));
    }
    void remoteTextReadsInTheOrderWritten()
    {
        QFETCH(QString, given);
        QFETCH(QString, shown);
        QCOMPARE(remoteText(given), shown);
        // Every row also checks the optional overload: a present value maps as the plain one does,
        // and an empty optional stays empty.
        QCOMPARE(remoteText(std::optional<QString>(given)), std::optional<QString>(shown));
        QCOMPARE(remoteText(std::optional<QString>()), std::optional<QString>());
    }
};

QTEST_GUILESS_MAIN(CoreTest)
#include "core_test.moc"

/*
 * Tests collectCommandLineArguments against a table of argv lists. Each row is turned into a
 * null-terminated char* array, the shape main receives. The expected result is every argument
 * after the program path, in order, decoded as UTF-8, with empty arguments kept and arguments that
 * are not valid UTF-8 replaced by empty strings.
 */
#include <QTest>

#include "runner/command_line.h"

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void collects_data();
    void collects();
};

void CommandLineTest::collects_data()
{
    QTest::addColumn<QByteArrayList>("argv");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("program only") << QByteArrayList{"vantorel"} << QStringList{};
    QTest::newRow("in order") << QByteArrayList{"vantorel", "b", "a", "--x=1"} << QStringList{"b", "a", "--x=1"};
    QTest::newRow("empty and non-ASCII") << QByteArrayList{"vantorel", "", "ünï 日本 🎉"}
                                         << QStringList{"", QString::fromUtf8("ünï 日本 🎉")};
    QTest::newRow("invalid UTF-8 becomes empty")
        << QByteArrayList{"vantorel", "ok", "\xff\xfe", "a\xc3", "after"} << QStringList{"ok", "", "", "after"};
    // argc of 0 with only the terminating null must give an empty list, not a read past the array.
    QTest::newRow("no program path") << QByteArrayList{} << QStringList{};
}

void CommandLineTest::collects()
{
    QFETCH(QByteArrayList, argv);
    QFETCH(QStringList, expected);
    std::vector<char *> pointers;
    // The pointers point into argv's own buffers, which stay alive until the comparison below has
    // run.
    for (QByteArray &arg : argv)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    QCOMPARE(collectCommandLineArguments(int(argv.size()), pointers.data()), expected);
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"

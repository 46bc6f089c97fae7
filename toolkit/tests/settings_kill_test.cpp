// The settings file stays readable when the writing process is killed at any moment: a child
// process rewrites the store in a loop and is sent SIGKILL after a random delay, many times over.
// Afterwards the file must hold either the last write the child reported as done or the one it
// had started after that, complete, and the next process must read it without moving it aside.

#include "settings/settings_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr const char *kWriterVariable = "VANTOREL_SETTINGS_KILL_WRITER";

// A value whose length and content follow from the write's number, so that a file mixing two
// writes or cut short cannot pass for a complete one.
QString blobFor(qint64 n)
{
    const int length = 1000 + int((n * 7919) % 120'000);
    return QString(length, QChar(u'a' + int(n % 26)));
}

// The child: continues counting from the stored value, rewriting the whole object each time and
// reporting every finished write on standard output (unbuffered).
int writerMain(const QString &path)
{
    SettingsStore store(path);
    qint64 n = store.getInt(QStringLiteral("counter")).value_or(0);
    for (;;) {
        ++n;
        store.setString(QStringLiteral("blob"), blobFor(n));
        store.setInt(QStringLiteral("counter"), n);
        const QByteArray line = QByteArray::number(n) + '\n';
        if (::write(STDOUT_FILENO, line.constData(), size_t(line.size())) != line.size())
            return 1;
    }
}

}  // namespace

class SettingsKillTest : public QObject {
    Q_OBJECT

private slots:
    void fileSurvivesKillDuringWrite()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Company/Product/settings.json"));

        const quint32 seed = QRandomGenerator::system()->generate();
        qInfo("seed %u", seed);
        QRandomGenerator random(seed);

        qint64 stored = 0;  // counter of the file after the previous round; 0 before any
        int roundsWithWrites = 0;
        for (int round = 0; round < 30; ++round) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kWriterVariable), path);
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY2(child.waitForStarted(10'000), qPrintable(child.errorString()));
            // Every third round is killed while the child starts or does its first write, the
            // others at some moment after the first write.
            if (round % 3 != 0)
                QVERIFY(child.waitForReadyRead(10'000));
            QThread::usleep(random.bounded(3'000u));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(10'000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            // Everything the child reported before it died.
            const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
            qint64 reported = stored;
            for (const QByteArray &line : lines) {
                if (line.isEmpty())
                    continue;
                bool ok = false;
                const qint64 n = line.toLongLong(&ok);
                QVERIFY2(ok && n == reported + 1, line.constData());
                reported = n;
            }
            if (reported > stored)
                ++roundsWithWrites;

            if (!QFile::exists(path)) {
                QCOMPARE(reported, 0);  // killed before the first write was done
                continue;
            }
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
            QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
            QVERIFY(doc.isObject());
            const QJsonObject object = doc.object();
            // No counter yet: killed between the first two writes.
            const qint64 counter = object.value(QStringLiteral("counter")).toInteger(0);
            // The last reported write, or the one after it (done, but killed before reporting it).
            QVERIFY2(counter == reported || counter == reported + 1,
                     qPrintable(QStringLiteral("counter %1, reported %2").arg(counter).arg(reported)));
            // Each write replaces the blob first, then the counter: the blob may be one ahead.
            const QString blob = object.value(QStringLiteral("blob")).toString();
            QVERIFY(blob == blobFor(counter) || blob == blobFor(counter + 1));

            // The next process reads the same values and keeps the file where it is.
            SettingsStore reader(path);
            QCOMPARE(reader.getInt(QStringLiteral("counter")).value_or(0), counter);
            QCOMPARE(reader.getString(QStringLiteral("blob")), std::optional<QString>(blob));
            QVERIFY(reader.movedAsidePath().isEmpty());
            stored = counter;
        }
        QVERIFY2(roundsWithWrites > 0, "the child never finished a write before it was killed");
        const QDir folder(QFileInfo(path).absolutePath());
        const QStringList aside = folder.entryList({QStringLiteral("*.corrupt-*")});
        QVERIFY2(aside.isEmpty(), qPrintable(aside.join(u' ')));
        qInfo("%d of 30 rounds with finished writes", roundsWithWrites);
    }
};

int main(int argc, char **argv)
{
    if (const char *path = std::getenv(kWriterVariable))
        return writerMain(QString::fromLocal8Bit(path));
    QCoreApplication app(argc, argv);
    SettingsKillTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "settings_kill_test.moc"

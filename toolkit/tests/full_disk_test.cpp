// Writes of the product's files on a file system that is really full (a tiny tmpfs the test
// mounts in its own mount namespace): the write fails, the old file stays whole, nothing is left
// beside it.
#include "errors/exception.h"
#include "http/http_client.h"
#include "private_files/private_files.h"
#include "settings/settings_store.h"
#include "support/await.h"
#include "support/small_filesystem.h"

#include <QDir>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QString kNamespace = enterPrivateMountNamespace();

// The files in the folder besides the filler: the target alone, no half-written neighbour.
QStringList filesBeside(const SmallFilesystem &fs)
{
    return QDir(fs.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
}
}  // namespace

class FullDiskTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SmallFilesystem> m_fs;

private slots:
    void init()
    {
        m_fs = std::make_unique<SmallFilesystem>(64 * 1024);
        if (!m_fs->isMounted())
            QSKIP(qPrintable(u"no small file system to fill: "_s + m_fs->error()));
    }
    void cleanup() { m_fs.reset(); }

    // The store's setter fails with the file system's reason; the file and the values read from
    // it stay as they were.
    void settingsSetterFails_data()
    {
        QTest::addColumn<bool>("fill");
        QTest::addColumn<int>("valueBytes");
        QTest::newRow("no byte left") << true << 1;
        QTest::newRow("room for only part of the file") << false << 256 * 1024;
    }
    void settingsSetterFails()
    {
        QFETCH(bool, fill);
        QFETCH(int, valueBytes);
        const QString path = m_fs->filePath(u"settings.json"_s);
        SettingsStore store(path);
        store.setBool(u"vtrl_notif_sound"_s, false);
        store.setString(u"tarvik_theme_mode"_s, u"dark"_s);
        const QByteArray before = SmallFilesystem::contents(path);
        if (fill)
            m_fs->fill();

        try {
            store.setString(u"tarvik_theme_mode"_s, QString(valueBytes, u'l'));
            QFAIL("the write reported success");
        } catch (const Exception &e) {
            QVERIFY2(e.message().contains(u"No space left on device"_s), qPrintable(e.message()));
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        }
        QCOMPARE(SmallFilesystem::contents(path), before);
        QCOMPARE(store.getString(u"tarvik_theme_mode"_s), std::optional<QString>(u"dark"_s));
        m_fs->freeUp();
        QCOMPARE(filesBeside(*m_fs), QStringList{u"settings.json"_s});

        // Once there is room again the next write goes through, and a new store reads it back.
        store.setBool(u"vtrl_notif_sound"_s, true);
        SettingsStore again(path);
        QCOMPARE(again.getBool(u"vtrl_notif_sound"_s), std::optional<bool>(true));
        QCOMPARE(again.getString(u"tarvik_theme_mode"_s), std::optional<QString>(u"dark"_s));
    }

    void writePrivateFileKeepsTheOldFile()
    {
        const QString path = m_fs->filePath(u"thumb.jpg"_s);
        writePrivateFile(path, "old bytes");
        m_fs->fill();
        QVERIFY_THROWS_EXCEPTION(Exception, writePrivateFile(path, QByteArray(8192, 'n')));
        QCOMPARE(SmallFilesystem::contents(path), QByteArray("old bytes"));
        m_fs->freeUp();
        QCOMPARE(filesBeside(*m_fs), QStringList{u"thumb.jpg"_s});
    }

    // A download streamed to a file fails as a file error once a block cannot be written; the
    // file it was to replace is untouched.
    void downloadFails()
    {
        QHttpServer server;
        server.route(u"/big"_s,
                     [] { return QHttpServerResponse("application/octet-stream", QByteArray(256 * 1024, 'x')); });
        const quint16 port = server.listen(QHostAddress::LocalHost, 0);
        QVERIFY(port != 0);

        const QString path = m_fs->filePath(u"file.bin"_s);
        writePrivateFile(path, "old");
        HttpRequest request;
        request.url = QUrl(u"http://127.0.0.1:%1/big"_s.arg(port));
        request.downloadPath = path;
        HttpClient client;
        try {
            awaitTask(client.send(request));
            QFAIL("the download reported success");
        } catch (const HttpError &e) {
            QCOMPARE(e.kind(), HttpError::Kind::file);
            QVERIFY2(e.message().contains(u"No space left on device"_s), qPrintable(e.message()));
        }
        QCOMPARE(SmallFilesystem::contents(path), QByteArray("old"));
        QCOMPARE(filesBeside(*m_fs), QStringList{u"file.bin"_s});
    }
};

QTEST_GUILESS_MAIN(FullDiskTest)
#include "full_disk_test.moc"

// The application's writes on a file system that is really full (a tiny tmpfs the test mounts in
// its own mount namespace): a settings toggle fails and says so in the log while the settings
// file stays whole; a thumbnail that cannot be kept gives no image and a log line, and leaves no
// file behind.
#include "core/notifications/notification_image.h"
#include "core/notifications/notification_prefs.h"
#include "features/settings/settings_screen.h"

#include "build_settings/build_settings.h"
#include "settings/settings_store.h"
#include "support/await.h"
#include "support/image_host.h"
#include "support/small_filesystem.h"
#include "support/stderr_capture.h"
#include "temp_dir/private_temp_dir.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QString kNamespace = enterPrivateMountNamespace();
}  // namespace

class AppFullDiskTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SmallFilesystem> m_fs;
    ImageHost m_images;

private slots:
    void init()
    {
        m_fs = std::make_unique<SmallFilesystem>(64 * 1024);
        if (!m_fs->isMounted())
            QSKIP(qPrintable(u"no small file system to fill: "_s + m_fs->error()));
        QVERIFY(m_images.isListening());
        BuildSettings::setInstance({{"youtubeImageUrl", m_images.base().toString()}});
    }
    void cleanup() { m_fs.reset(); }

    // The settings screen's sound switch: the setter's write fails, the screen logs it, the
    // switch shows the new value for this run, and the file keeps the old one.
    void settingsToggle()
    {
        const QString path = m_fs->filePath(u"config/settings.json"_s);
        SettingsStore::setInstancePath(path);
        NotificationPrefs::resetInstance();
        awaitTask(NotificationPrefs::instance().init());
        awaitTask(NotificationPrefs::instance().setSoundEnabled(false));
        const QByteArray before = SmallFilesystem::contents(path);
        QCOMPARE(before, QByteArray(R"({"vtrl_notif_sound":false})"));
        m_fs->fill();

        {
            StderrCapture log;
            SettingsScreenState screen(SettingsScreenState::Sources{});
            screen.setSoundEnabled(true);
            QTRY_VERIFY(log.text().contains(u"NotificationPrefs.setSoundEnabled failed: "_s));
            const QString text = log.text();
            QVERIFY2(text.contains(u"No space left on device"_s), qPrintable(text));
            QCOMPARE(screen.soundEnabled(), true);
        }
        QCOMPARE(SmallFilesystem::contents(path), before);
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{u"settings.json"_s});

        // The next start reads the file that was kept.
        SettingsStore::setInstancePath(path);
        NotificationPrefs::resetInstance();
        awaitTask(NotificationPrefs::instance().init());
        QCOMPARE(NotificationPrefs::instance().soundEnabled.value(), false);
    }

    void thumbnailNotKept()
    {
        qputenv("XDG_CACHE_HOME", m_fs->filePath(u"cache"_s).toUtf8());
        const QString folder = privateTempDir();
        m_images.replies.insert(u"vidFull"_s, {200, imageBytes(480, 360, "JPEG")});
        m_fs->fill();

        StderrCapture log;
        QCOMPARE(awaitTask(NotificationImage::localThumbPath(u"vidFull"_s)), std::optional<QString>());
        const QString text = log.text();
        QVERIFY2(text.contains(u"NotificationImage: thumbnail not kept: "_s), qPrintable(text));
        QVERIFY2(text.contains(u"No space left on device"_s), qPrintable(text));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());

        // With room again the same alert's thumbnail is fetched and kept.
        m_fs->freeUp();
        const std::optional<QString> kept = awaitTask(NotificationImage::localThumbPath(u"vidFull"_s));
        QCOMPARE(kept, std::optional<QString>(NotificationImage::cachePathFor(u"vidFull"_s)));
        QCOMPARE(SmallFilesystem::contents(*kept), m_images.replies.value(u"vidFull"_s).body);
    }
};

QTEST_MAIN(AppFullDiskTest)
#include "full_disk_test.moc"

#include "support/test_desktop.h"

#include "url_launcher/url_launcher.h"
#include "url_opener/url_opener_plugin.h"

#include <engine/method_channel.h>
#include <engine/plugin_registrar.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>
#include <QTimer>

#undef signals
#include <gio/gio.h>
#define signals Q_SIGNALS

namespace {

const QString kBrowser = QStringLiteral("vantorel-test-browser.desktop");
const QString kInstaller = QStringLiteral("vantorel-test-installer.desktop");
// Each type ends in ';' as a MimeType key needs; install() splits on ';' and skips the empty last
// piece.
const QString kWebTypes = QStringLiteral("x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;");

void writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions = {})
{
    // Written elsewhere, then renamed into place, so GIO never reads half a file.
    const QString staging =
        QFileInfo(path).dir().filePath(QStringLiteral("../.") + QFileInfo(path).fileName() + QStringLiteral(".part"));
    // The staging file lies in the parent of the target's folder, e.g.
    // data/.vantorel-test-browser.desktop.part for an entry, so the target folder only ever holds
    // the finished file, which the rename brings in whole.
    QFile file(staging);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("test desktop: cannot write %s", qPrintable(staging));
    file.close();
    if (permissions)
        file.setPermissions(permissions);
    if (::rename(QFile::encodeName(staging).constData(), QFile::encodeName(path).constData()) != 0)
        qFatal("test desktop: cannot move %s into place", qPrintable(path));
}

// A stand-in program: records "<kind>\t<arguments joined with tabs>", then runs `then` (on its
// own output, not the test's).
QByteArray script(const QString &log, const char *kind, const char *then)
{
    return QStringLiteral(
               "#!/bin/sh\n"
               "{ printf '%s' '%1'; for a in \"$@\"; do printf '\\t%s' \"$a\"; done; printf '\\n'; } >> '%2'\n"
               "exec >/dev/null 2>&1 </dev/null\n"
               "%3\n")
        .arg(QString::fromLatin1(kind), log, QString::fromLatin1(then))
        .toUtf8();
}

}  // namespace

TestDesktop &TestDesktop::instance()
{
    // Heap-made and never deleted, so the timer and messenger parented to it last until the
    // process ends.
    static TestDesktop *desktop = new TestDesktop;  // for the life of the process
    return *desktop;
}

void TestDesktop::addFailureRows()
{
    QTest::addColumn<int>("handlers");
    QTest::newRow("no program") << int(Handlers::none);
    QTest::newRow("the program fails") << int(Handlers::failing);
}

TestDesktop::TestDesktop()
{
    // Static, so the folder and everything below it last until static destruction at exit.
    static QTemporaryDir dir;
    if (!dir.isValid())
        qFatal("test desktop: no temporary folder");
    m_root = dir.path();
    const QDir root(m_root);
    for (const char *sub : {"data/applications", "share", "config", "config-dirs", "cache", "bin"})
        root.mkpath(QString::fromLatin1(sub));
    // The system's MIME database, so files get the content types they have on a desktop.
    QFile::link(QStringLiteral("/usr/share/mime"), root.filePath(QStringLiteral("share/mime")));

    qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("data"))));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(root.filePath(QStringLiteral("share"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root.filePath(QStringLiteral("config-dirs"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root.filePath(QStringLiteral("cache"))));
    qputenv("PATH", QFile::encodeName(root.filePath(QStringLiteral("bin"))) + ':' + qgetenv("PATH"));
    // Cleared so that neither the session's desktop name nor a portal setting reaches GIO.
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("GIO_USE_PORTALS");
    // GLib caches the XDG folders on first use; if anything read them before the variables above
    // were set, the cached data folder differs and the run stops.
    if (QFile::decodeName(g_get_user_data_dir()) != root.filePath(QStringLiteral("data")))
        qFatal("test desktop: GLib read the XDG folders before the test desktop was made");

    const QString log = root.filePath(QStringLiteral("handlers.log"));
    const QFile::Permissions program = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // vantorel-test-stay logs as "open" like vantorel-test-open but sleeps 5 s;
    // vantorel-test-refuse logs as "refuse" and exits with status 3.
    writeFile(root.filePath(QStringLiteral("bin/vantorel-test-open")), script(log, "open", "exit 0"), program);
    writeFile(root.filePath(QStringLiteral("bin/vantorel-test-stay")), script(log, "open", "sleep 5"), program);
    writeFile(root.filePath(QStringLiteral("bin/vantorel-test-refuse")), script(log, "refuse", "exit 3"), program);

    gboolean uncertain = FALSE;
    // Guessed from the name alone, so the answer comes from the MIME database linked into share;
    // this must come after the XDG_DATA_DIRS change.
    gchar *type = g_content_type_guess("vantorel.deb", nullptr, 0, &uncertain);
    m_installerType = QString::fromUtf8(type);
    g_free(type);

    m_messenger = new engine::Messenger(this);
    engine::PluginRegistrar registrar(QStringLiteral("url_opener"), m_messenger, nullptr);
    registerUrlOpenerPlugin(&registrar);
    UrlLauncher::setMessenger(m_messenger);

    m_watch = new QTimer(this);
    m_watch->setInterval(20);
    // Each tick re-reads the whole log and emits openedOne for every "open" line past m_seen, so
    // each start is signalled once.
    connect(m_watch, &QTimer::timeout, this, [this] {
        const QStringList all = opened();
        while (m_seen < all.size())
            emit openedOne(all.at(m_seen++));
    });
    m_watch->start();
}

void TestDesktop::writeEntry(const QString &name, const QString &program, const QString &placeholder,
                             const QString &types)
{
    // E.g. program vantorel-test-open with %u gives "Exec=vantorel-test-open %u"; that placeholder
    // takes the URL, while %f takes the file's path.
    const QString text =
        QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2 %3\nMimeType=%4\nNoDisplay=true\n")
            .arg(name, program, placeholder, types);
    writeFile(QDir(m_root).filePath(QStringLiteral("data/applications/") + name), text.toUtf8());
}

void TestDesktop::removeEntry(const QString &name)
{
    QFile::remove(QDir(m_root).filePath(QStringLiteral("data/applications/") + name));
}

bool TestDesktop::gioSees(const QString &program) const
{
    // The program GIO would start, or "" for none.
    const auto programOf = [](GAppInfo *app) {
        const QString executable = app ? QString::fromUtf8(g_app_info_get_executable(app)) : QString();
        // The default-for getters return a new reference, which is released here.
        if (app)
            g_object_unref(app);
        return executable;
    };
    // All three schemes and the installer type must agree; when program is empty this holds only
    // if none of them has a default.
    for (const char *scheme : {"http", "https", "mailto"}) {
        if (programOf(g_app_info_get_default_for_uri_scheme(scheme)) != program)
            return false;
    }
    return programOf(g_app_info_get_default_for_type(m_installerType.toUtf8().constData(), FALSE)) == program;
}

void TestDesktop::install(Handlers handlers)
{
    const QDir applications(QDir(m_root).filePath(QStringLiteral("data/applications")));
    // The old cache and entries go first, so moving from one kind of handler to another, or to
    // none, leaves nothing of the previous one.
    QFile::remove(applications.filePath(QStringLiteral("mimeinfo.cache")));
    removeEntry(kBrowser);
    removeEntry(kInstaller);
    QString program;
    if (handlers != Handlers::none) {
        program = handlers == Handlers::recording ? QStringLiteral("vantorel-test-open")
                  : handlers == Handlers::lasting ? QStringLiteral("vantorel-test-stay")
                                                  : QStringLiteral("vantorel-test-refuse");
        writeEntry(kBrowser, program, QStringLiteral("%u"), kWebTypes);
        writeEntry(kInstaller, program, QStringLiteral("%f"), m_installerType + QLatin1Char(';'));
        // The index that update-desktop-database keeps; GIO finds a folder's programs by type there.
        QString cache = QStringLiteral("[MIME Cache]\n");
        // One line per type, e.g. "x-scheme-handler/http=vantorel-test-browser.desktop;".
        for (const QString &type : kWebTypes.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            cache += type + QLatin1Char('=') + kBrowser + QStringLiteral(";\n");
        cache += m_installerType + QLatin1Char('=') + kInstaller + QStringLiteral(";\n");
        writeFile(applications.filePath(QStringLiteral("mimeinfo.cache")), cache.toUtf8());
    }
    // Polls every 20 ms, running the event loop between checks, and stops the run with qFatal
    // after 10 s.
    QDeadlineTimer deadline(10000);
    while (!gioSees(program)) {
        if (deadline.hasExpired())
            qFatal("test desktop: GIO does not see the handlers that were installed");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
}

QStringList TestDesktop::records(const QString &kind) const
{
    QFile file(QDir(m_root).filePath(QStringLiteral("handlers.log")));
    QStringList out;
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QString prefix = kind + QLatin1Char('\t');
    // A stand-in writes its line in several pieces: only lines that end in a newline are complete.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The last piece is empty when the log ends in a newline, and otherwise is a line still being
    // written; either way it is dropped.
    lines.removeLast();
    for (const QString &line : std::as_const(lines)) {
        if (line.startsWith(prefix))
            out << line.mid(prefix.size());
        else if (line == kind)
            out << QString();
    }
    return out;
}

QStringList TestDesktop::opened() const { return records(QStringLiteral("open")); }
QStringList TestDesktop::refused() const { return records(QStringLiteral("refuse")); }

void TestDesktop::clearRecords()
{
    QFile::remove(QDir(m_root).filePath(QStringLiteral("handlers.log")));
    // m_seen is reset along with the log, so the timer counts from the new log's first line
    // instead of skipping starts until it catches up.
    m_seen = 0;
}

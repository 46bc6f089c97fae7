/*
 * Finds the desktop's default program for an address or a local file through GIO, launches it and
 * reports one Outcome. defaultHandler picks the program by URI scheme for addresses. For local
 * files it uses fileHandler, which passes over programs whose desktop categories mark them as
 * archive viewers and falls back to other programs recommended for the file's content type. open
 * launches the chosen program with a one-element URI list. For desktop entries it keeps the
 * spawned pids unreaped and gives each one to a ChildExitWatch; the first process's exit or the
 * kSettleTime timer, whichever comes first, answers the caller exactly once.
 */
#include "src/desktop_opener.h"

#include "src/child_exit_watch.h"

#include <QFile>
#include <QTimer>

#include <memory>
#include <sys/wait.h>

// GLib's headers use "signals" as a name.
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
// Restores Qt's signals keyword after the GLib headers, which must all be included between this
// line and the #undef above.
#define signals Q_SIGNALS

namespace {

// Deleter for unique_ptr, so the owned GObject references that GIO lookups return are released on
// every return path.
struct GObjectUnref {
    void operator()(gpointer p) const { g_object_unref(p); }
};
using AppInfoPtr = std::unique_ptr<GAppInfo, GObjectUnref>;
using FilePtr = std::unique_ptr<GFile, GObjectUnref>;

// Holds the GError of one GIO call and frees it when the scope ends. text() is empty when no error
// was set, so callers supply their own wording in that case, as fileHandler does.
struct ErrorHolder {
    GError *error = nullptr;
    ~ErrorHolder() { g_clear_error(&error); }
    QString text() const { return error ? QString::fromUtf8(error->message) : QString(); }
};

QString shown(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile()
                             : url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

// A program that only shows what an archive holds (its desktop entry is in the category
// "Archiving" or "Compression"): given a package, it would show it, not install it.
bool showsArchivesOnly(GAppInfo *app)
{
    // Only desktop entries carry categories; any other GAppInfo kind is never treated as an
    // archive viewer.
    if (!G_IS_DESKTOP_APP_INFO(app))
        return false;
    const char *categories = g_desktop_app_info_get_categories(G_DESKTOP_APP_INFO(app));
    // Categories arrive as a semicolon-separated list such as "GTK;Utility;Archiving;". A null
    // list becomes an empty string and matches nothing.
    const QStringList list = QString::fromUtf8(categories ? categories : "").split(QLatin1Char(';'));
    return list.contains(QLatin1String("Archiving")) || list.contains(QLatin1String("Compression"));
}

QString nameOf(GAppInfo *app)
{
    // Prefers the desktop-file id and falls back to the display name when the program has none.
    const char *id = g_app_info_get_id(app);
    return QString::fromUtf8(id ? id : g_app_info_get_name(app));
}

// The program for a local file (an installer or a package): the default one for its content type,
// or, when that one only shows archives, the first other program registered for the type.
AppInfoPtr fileHandler(const QUrl &url, QString *reason)
{
    ErrorHolder failure;
    // GIO needs the path in the local file-name encoding, hence QFile::encodeName.
    const FilePtr file(g_file_new_for_path(QFile::encodeName(url.toLocalFile()).constData()));
    // On failure the GError, when one is set, becomes the reason; otherwise a fixed wording is
    // used.
    AppInfoPtr app(g_file_query_default_handler(file.get(), nullptr, &failure.error));
    if (!app) {
        if (reason)
            *reason = failure.error ? failure.text() : QStringLiteral("no program is registered for it");
        return app;
    }
    // An ordinary default program is returned as is; only an archive viewer falls through to the
    // search below.
    if (!showsArchivesOnly(app.get()))
        return app;
    // The viewer's name is kept for the message before its reference is dropped, because app is
    // reused to hold the replacement.
    const QString viewer = nameOf(app.get());
    app.reset();
    // The content type is queried separately to list the other programs for it. If the query
    // fails, type stays null, no candidates are listed and the result is empty.
    GFileInfo *info =
        g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    const char *type = info ? g_file_info_get_content_type(info) : nullptr;
    const QString typeName = QString::fromUtf8(type ? type : "");
    GList *others = type ? g_app_info_get_recommended_for_type(type) : nullptr;
    // The loop stops at the first program that is not a viewer, so list order decides the winner.
    // The match takes its own reference because the list and all its entries are freed below.
    for (GList *i = others; i && !app; i = i->next) {
        auto *candidate = static_cast<GAppInfo *>(i->data);
        if (!showsArchivesOnly(candidate))
            app.reset(G_APP_INFO(g_object_ref(candidate)));
    }
    g_list_free_full(others, g_object_unref);
    if (info)
        g_object_unref(info);
    // Reached with no program only when every candidate was a viewer or there were none; the
    // message names the type and the skipped viewer.
    if (!app && reason) {
        *reason = QStringLiteral("the desktop's program for %1, %2, only shows archives, and no other program is "
                                 "registered for it")
                      .arg(typeName, viewer);
    }
    return app;
}

// The default program for the address's scheme, or for a local file's content type.
AppInfoPtr defaultHandler(const QUrl &url, QString *reason)
{
    // Local files take the content-type route with the archive-viewer rule. Every other scheme is
    // looked up by name, lower-cased, so HTTPS and https find the same program.
    if (url.isLocalFile())
        return fileHandler(url, reason);
    AppInfoPtr app(g_app_info_get_default_for_uri_scheme(url.scheme().toLower().toUtf8().constData()));
    if (!app && reason)
        *reason = QStringLiteral("no program is registered for %1 addresses").arg(url.scheme().toLower());
    return app;
}

// Turns a waitpid status into words; -1 is ChildExitWatch's marker for a child that could not be
// waited for.
QString endText(int status)
{
    if (status < 0)
        return QStringLiteral("its end could not be told");
    if (WIFEXITED(status))
        return QStringLiteral("it ended with status %1").arg(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return QStringLiteral("it was ended by signal %1").arg(WTERMSIG(status));
    return QStringLiteral("it ended");
}

// GIO calls this once per spawned process, and each pid is appended to the QList passed as user
// data.
void collectPid(GDesktopAppInfo *, GPid pid, gpointer data) { static_cast<QList<pid_t> *>(data)->append(pid); }

}  // namespace

// Uses the same lookup as open, archive-viewer rule included, without launching anything.
bool DesktopOpener::hasHandler(const QUrl &url, QString *reason) { return bool(defaultHandler(url, reason)); }

void DesktopOpener::open(const QUrl &url, Finished finished)
{
    const QString what = shown(url);
    QString reason;
    const AppInfoPtr app = defaultHandler(url, &reason);
    if (!app) {
        finished({false, QStringLiteral("no-handler"), QStringLiteral("No program opens %1: %2").arg(what, reason)});
        return;
    }
    const QString program = nameOf(app.get());
    // Addresses are passed as fully encoded text. A local file is turned into a file URI by GIO,
    // so its path is escaped the way GIO expects.
    QByteArray uri = url.toString(QUrl::FullyEncoded).toUtf8();
    if (url.isLocalFile()) {
        const FilePtr file(g_file_new_for_path(QFile::encodeName(url.toLocalFile()).constData()));
        char *fileUri = g_file_get_uri(file.get());
        uri = fileUri;
        g_free(fileUri);
    }
    // A single GList node on the stack stands for a one-URI list; it points into uri, which stays
    // alive until the launch calls return.
    GList uris{};
    uris.data = const_cast<char *>(uri.constData());

    ErrorHolder failure;
    QList<pid_t> pids;
    bool started = false;
    // Only desktop entries report their pids through collectPid. Other GAppInfo kinds use the
    // plain launch call, leave pids empty and are answered as soon as they start.
    if (G_IS_DESKTOP_APP_INFO(app.get())) {
        // Not reaped by GLib, so that the program's own status tells whether it took the address.
        started = g_desktop_app_info_launch_uris_as_manager(
            G_DESKTOP_APP_INFO(app.get()), &uris, nullptr, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
            nullptr, nullptr, &collectPid, &pids, &failure.error);
    } else {
        started = g_app_info_launch_uris(app.get(), &uris, nullptr, &failure.error);
    }
    if (!started) {
        finished({false, QStringLiteral("cannot-open"),
                  QStringLiteral("%1 could not be started for %2: %3").arg(program, what, failure.text())});
        return;
    }
    if (pids.isEmpty()) {
        // Started over D-Bus activation: nothing to watch.
        finished({true, {}, {}});
        return;
    }

    // One program per address: the first process's end (or its still running) decides.
    struct Pending {
        Finished finished;
        bool answered = false;
    };
    // The shared state lets both the exit handler and the timer hold answer. Whichever runs first
    // calls finished, and the answered flag turns every later call into a no-op.
    auto pending = std::make_shared<Pending>(Pending{std::move(finished)});
    auto answer = [pending](const Outcome &outcome) {
        if (pending->answered)
            return;
        pending->answered = true;
        pending->finished(outcome);
    };
    // Every pid gets a watch so that no child is left unreaped. Each watch is a child of this
    // opener and deletes itself once it has reaped its process.
    for (qsizetype i = 0; i < pids.size(); ++i) {
        auto *watch = new ChildExitWatch(pids[i], this);
        if (i > 0)
            continue;  // only reaped
        connect(watch, &ChildExitWatch::exited, this, [answer, program, what](int status) {
            // Only exit status 0 counts as taken. A non-zero exit, a signal or -1 becomes
            // cannot-open; for example, a raw status of 256 means exit code 1 and is refused.
            if (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
                return answer({true, {}, {}});
            answer({false, QStringLiteral("cannot-open"),
                    QStringLiteral("%1 did not take %2: %3").arg(program, what, endText(status))});
        });
    }
    // After kSettleTime (2000 ms), a program that has not ended counts as having taken the target.
    // If the first process has already answered, this call does nothing.
    QTimer::singleShot(kSettleTime, this, [answer] { answer({true, {}, {}}); });
}

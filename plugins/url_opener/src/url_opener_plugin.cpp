/*
 * Serves the url_opener channel. A UrlOpenerPlugin, parented to the messenger, listens on the
 * plug-in side and routes openUrl and canOpenUrl. Both methods first go through readUrl, which
 * answers bad-arguments or invalid-url itself and then returns nothing, so the handlers continue
 * only with an accepted address. openUrl hands that address to a DesktopOpener and answers later
 * from its Outcome; canOpenUrl answers at once from DesktopOpener::hasHandler.
 */
#include "url_opener/url_opener_plugin.h"

#include "src/desktop_opener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QStandardPaths>
#include <QUrl>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"

namespace {

// A regular file of the user's own, directly in a folder only the user can enter (as the private
// temporary folder is), under the user's cache folder. Symbolic links are not followed.
bool isPrivateCacheFile(const QString &path)
{
    // An empty or relative path is refused before any file-system call.
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    struct stat file {};
    struct stat folder {};
    const QString parent = QFileInfo(path).absolutePath();
    // lstat rather than stat, so a symbolic link is seen as a link and fails S_ISREG instead of
    // being judged by its target. The file must also belong to the calling user.
    if (::lstat(QFile::encodeName(path).constData(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != ::getuid())
        return false;
    // The containing folder must belong to the user and have all mode bits 0077 clear: 0700
    // passes, while 0705 or 0755 fails.
    if (::lstat(QFile::encodeName(parent).constData(), &folder) != 0 || !S_ISDIR(folder.st_mode)
        || folder.st_uid != ::getuid() || (folder.st_mode & 0077) != 0)
        return false;
    // Both paths are canonical, so links inside the cache path do not spoil the prefix test.
    const QString cache =
        QFileInfo(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)).canonicalFilePath();
    const QString canonicalParent = QFileInfo(parent).canonicalFilePath();
    // The added slash keeps a sibling folder such as ~/.cache-other from matching ~/.cache. An
    // empty cache path, which canonicalFilePath gives for a folder that does not exist, refuses
    // every file.
    return !cache.isEmpty() && canonicalParent.startsWith(cache + QLatin1Char('/'));
}

// Lives as long as the engine's messenger.
class UrlOpenerPlugin : public QObject {
public:
    // Parented to the messenger so that it is destroyed with it. The opener is a child of this
    // object and in turn parents the ChildExitWatch objects it creates.
    explicit UrlOpenerPlugin(engine::PluginRegistrar *registrar)
        : QObject(registrar->messenger()),
          m_channel(registrar->messenger(), QStringLiteral("vantorel/url_opener"), engine::ChannelSide::plugin),
          m_opener(this)
    {
        m_channel.setMethodCallHandler(
            [this](const QString &method, const QVariant &arguments, engine::MethodResult result) {
                if (method == QLatin1String("openUrl"))
                    return openUrl(arguments, result);
                if (method == QLatin1String("canOpenUrl"))
                    return canOpenUrl(arguments, result);
                result.notImplemented();
            });
    }

private:
    // The address the call names, or none after answering with the error.
    static std::optional<QUrl> readUrl(const QString &method, const QVariant &arguments,
                                       const engine::MethodResult &result)
    {
        // Anything but a map, or a map without "url", yields an invalid QVariant. That fails the
        // string check below, just as a url given as a number does.
        const QVariant value = arguments.metaType().id() == QMetaType::QVariantMap
                                   ? arguments.toMap().value(QStringLiteral("url"))
                                   : QVariant();
        if (value.metaType().id() != QMetaType::QString) {
            result.error(QStringLiteral("bad-arguments"),
                         method + QStringLiteral(" takes a map with \"url\", a text."));
            return std::nullopt;
        }
        const QString text = value.toString();
        // StrictMode makes malformed text, such as a space in the host, invalid rather than
        // silently corrected.
        const QUrl url(text, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
        const bool mail = scheme == QLatin1String("mailto");
        const bool file = scheme == QLatin1String("file");
        const bool fits = url.isValid()
                          && ((web && !url.host().isEmpty()) || (mail && !url.path().isEmpty())
                              || (file && url.host().isEmpty() && !url.hasQuery() && !url.hasFragment()
                                  && isPrivateCacheFile(url.toLocalFile())));
        if (!fits) {
            result.error(
                QStringLiteral("invalid-url"),
                QStringLiteral("Only http, https and mailto addresses and files of the private temporary folder "
                               "are opened, not \"%1\".")
                    .arg(text));
            return std::nullopt;
        }
        return url;
    }

    void openUrl(const QVariant &arguments, const engine::MethodResult &result)
    {
        const std::optional<QUrl> url = readUrl(QStringLiteral("openUrl"), arguments, result);
        if (!url)
            return;
        // result is captured by value so the answer can be sent after this call returns, once the
        // launched program has settled.
        m_opener.open(*url, [result](const DesktopOpener::Outcome &outcome) {
            if (outcome.ok)
                result.success(true);
            else
                result.error(outcome.code, outcome.message);
        });
    }

    static void canOpenUrl(const QVariant &arguments, const engine::MethodResult &result)
    {
        // On failure readUrl has already answered, so nothing more is sent.
        if (const std::optional<QUrl> url = readUrl(QStringLiteral("canOpenUrl"), arguments, result))
            result.success(DesktopOpener::hasHandler(*url));
    }

    engine::MethodChannel m_channel;
    DesktopOpener m_opener;
};

}  // namespace

// A null registrar or messenger registers nothing. Otherwise the plug-in is left to be destroyed
// with the messenger.
void registerUrlOpenerPlugin(engine::PluginRegistrar *registrar)
{
    if (registrar && registrar->messenger())
        new UrlOpenerPlugin(registrar);
}

#include "native_updater.h"

#include "errors/exception.h"
#include "http/http_client.h"
#include "private_files/private_files.h"
#include "temp_dir/private_temp_dir.h"
#include "url_launcher/url_launcher.h"
#include "secure_fetch.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != "."_L1 && name != ".."_L1 && !name.contains(QLatin1Char('/'))
           && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}
}  // namespace

QCoro::Task<> nativeDownloadAndOpen(QString url, QString fileName, std::function<void(double)> onProgress,
                                    InstallerTrust trust, NativeUpdaterOptions options)
{
    if (!isPlainFileName(fileName))
        throw Exception(u"invalid installer file name: "_s + fileName);
    const QUrl address(url);
    if (!isSecureUpdateUrl(address))
        throw Exception(u"the installer address must be an https address: "_s
                        + address.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));

    const QString folder = options.tempDir.isEmpty() ? privateTempDir() : options.tempDir;
    try {
        makePrivateFolder(folder, ExistingFolder::keep);
    } catch (const Exception &) {
        throw Exception(u"the temporary folder is unavailable: "_s + folder);
    }
    const QString target = QDir(folder).filePath(fileName);
    // A file left by an earlier attempt goes first, so a failed download leaves none.
    if (QFileInfo::exists(target) && !QFile::remove(target))
        throw Exception(u"cannot replace "_s + target);

    HttpClient client;
    HttpRequest request;
    request.url = address;
    request.downloadPath = target;  // written through a save file: complete or absent
    request.receiveTimeout = options.inactivityTimeout;
    request.maxBodyBytes = options.maxBytes;
    // Raw bytes only, so received and announced sizes count the same thing.
    request.headers.append({QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity")});
    // Fractions only when the size is announced. The client also reports (n, n) once a reply of
    // unknown size has ended, so a first report that is already complete waits for the headers.
    struct Progress {
        bool sizeUnknown = false;
        bool reported = false;
        bool heldBack = false;
    };
    auto state = std::make_shared<Progress>();
    request.onProgress = [onProgress, state](qint64 received, qint64 total) {
        if (total <= 0)
            state->sizeUnknown = true;
        if (state->sizeUnknown || !onProgress)
            return;
        if (!state->reported && received >= total) {
            state->heldBack = true;
            return;
        }
        state->reported = true;
        onProgress(std::clamp(double(received) / double(total), 0.0, 1.0));
    };

    const HttpResponse response = co_await sendFollowingSecureRedirects(&client, request);
    if (!response.isSuccess()) {
        QFile::remove(target);
        throw Exception(u"the installer download returned %1"_s.arg(response.statusCode));
    }
    // A transfer cut short before its announced length is a broken transfer.
    bool lengthOk = false;
    const qint64 announced = response.header("Content-Length").toLongLong(&lengthOk);
    const QByteArray encoding = response.header("Content-Encoding").trimmed().toLower();
    const qint64 received = QFileInfo(target).size();
    if (lengthOk && (encoding.isEmpty() || encoding == "identity") && received != announced) {
        QFile::remove(target);
        throw HttpError(HttpError::Kind::connection,
                        u"the installer download broke off after %1 of %2 bytes"_s.arg(received).arg(announced));
    }

    if (state->heldBack && !state->sizeUnknown && lengthOk && onProgress)
        onProgress(1.0);

    try {
        installer_signature::verifyFile(target, trust);
    } catch (...) {
        QFile::remove(target);
        throw;
    }

    // Waits for the hand-over only, not for the installer.
    const LaunchResult opened = co_await UrlLauncher::open(QUrl::fromLocalFile(target));
    if (!opened.done()) {
        throw Exception(u"Could not open the installer ("_s + opened.typeName() + u"): "_s + opened.message
                        + u". On Android, allow \"Install unknown apps\" for this app and retry."_s);
    }
}

QCoro::Task<> nativeLaunchInstallerAndExit(QString url, QString fileName, std::function<void(double)> onProgress,
                                           InstallerTrust trust, NativeUpdaterOptions options)
{
    co_await nativeDownloadAndOpen(url, fileName, onProgress, trust, options);
    co_await QCoro::sleepFor(options.exitDelay);
    if (options.exit)
        options.exit(0);
    else
        QCoreApplication::exit(0);
}

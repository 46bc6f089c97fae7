// Resident memory of the installer download: a 1 GiB installer from the stand-in storage on
// 127.0.0.1 (a child process that generates the bytes as they are taken), fetched through the
// product's download path into a private folder. Prints the resident memory before the download
// and its peak during it (VmHWM), and fails when the peak reaches 200 MiB. The downloaded file
// is hashed whole, fails the signature check and is deleted, so nothing stays behind.
//
//   build/bench/download/download_rss_bench [--bytes N]
#include "native_updater.h"
#include "storage_server.h"

#include "build_settings/build_settings.h"
#include "errors/exception.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {
constexpr qint64 kLimitMiB = 200;
const QString kObject = QStringLiteral("releases/vantorel/vantorel-setup.exe");

// A line of /proc/self/status in KiB.
qint64 statusKiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

int serve(qint64 bytes)
{
    StorageServer storage(QStringLiteral("bench-bucket"));
    StorageServer::Behaviour generated;
    generated.generatedBytes = bytes;
    generated.chunkBytes = 256 * 1024;
    generated.chunkIntervalMs = 0;
    storage.putObject(kObject, {}, generated);
    if (!storage.listen())
        return 2;
    QTextStream(stdout) << storage.objectUrl(kObject).toString(QUrl::FullyEncoded) << Qt::endl;
    return QCoreApplication::exec();
}

QCoro::Task<> download(QString url, QString folder, QString *outcome)
{
    NativeUpdaterOptions options;
    options.tempDir = folder;
    options.maxBytes = qint64(2) << 30;
    // A well-formed signature by no trusted key: the whole file is hashed, then refused.
    InstallerTrust trust;
    trust.appId = QStringLiteral("vantorel");
    trust.version = QStringLiteral("1.0.0");
    trust.buildNumber = 1;
    trust.signature = QString::fromLatin1(QByteArray(64, '\0').toBase64());
    QByteArray privateKey, publicKey;
    installer_signature::generateEd25519(&privateKey, &publicKey);
    trust.publicKeys = {publicKey};
    try {
        co_await nativeDownloadAndOpen(url, QStringLiteral("vantorel-setup.exe"), {}, trust, options);
        *outcome = QStringLiteral("handed over");
    } catch (const Exception &e) {
        *outcome = e.toString();
    }
}
}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    qint64 bytes = qint64(1) << 30;
    if (const qsizetype at = args.indexOf(QStringLiteral("--bytes")); at > 0)
        bytes = args.value(at + 1).toLongLong();
    if (args.contains(QStringLiteral("--serve")))
        return serve(bytes);

    QProcess server;
    server.start(args.first(), {QStringLiteral("--serve"), QStringLiteral("--bytes"), QString::number(bytes)});
    if (!server.waitForReadyRead(10'000)) {
        std::fprintf(stderr, "download_rss_bench: the storage stand-in did not start\n");
        return 2;
    }
    const QString url = QString::fromUtf8(server.readLine()).trimmed();
    BuildSettings::setInstance({});

    QTemporaryDir folder;
    const qint64 before = statusKiB("VmRSS:");
    qint64 peakSeen = before;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peakSeen = std::max(peakSeen, statusKiB("VmRSS:")); });
    sampler.start(50);

    QString outcome;
    bool done = false;
    QElapsedTimer clock;
    clock.start();
    auto run = [&]() -> QCoro::Task<> {
        co_await download(url, folder.path(), &outcome);
        done = true;
        QCoreApplication::quit();
    };
    auto task = run();
    if (!done)
        QCoreApplication::exec();
    const double seconds = double(clock.elapsed()) / 1000.0;
    const qint64 peak = std::max(peakSeen, statusKiB("VmHWM:"));
    server.kill();
    server.waitForFinished();

    const bool complete = outcome.contains(QStringLiteral("signature is not trusted"));
    const bool left = !QDir(folder.path()).entryList(QDir::Files).isEmpty();
    std::printf("download_rss_bench: %lld MiB in %.1f s (%.0f MiB/s)\n", bytes >> 20, seconds,
                double(bytes >> 20) / seconds);
    std::printf("  resident memory before the download  %7.1f MiB\n", double(before) / 1024.0);
    std::printf("  peak resident memory during it        %7.1f MiB (limit %lld MiB)\n", double(peak) / 1024.0,
                kLimitMiB);
    std::printf("  outcome: %s\n", qPrintable(outcome));
    if (!complete)
        std::printf("  the download did not reach the signature check\n");
    if (left)
        std::printf("  a file was left in the download folder\n");
    return complete && !left && peak < kLimitMiB * 1024 ? 0 : 1;
}

#pragma once

#include "installer_signature.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

// How the installer is fetched and handed over. The defaults are the program's; tests replace
// the exit and the limits.
struct NativeUpdaterOptions {
    std::chrono::milliseconds inactivityTimeout{60000};  // longest silence during the download
    qint64 maxBytes = qint64(2) * 1024 * 1024 * 1024;    // larger installers are refused
    std::chrono::milliseconds exitDelay{1000};
    QString tempDir;                // "" = privateTempDir()
    std::function<void(int)> exit;  // empty = QCoreApplication::exit
};

// Downloads `url` into the private temporary folder as `fileName` (an existing file is
// replaced, a failed download leaves none), reporting fractions through `onProgress` when the
// size is known, checks its signature (an untrusted file is deleted) and hands it to the
// desktop's default program (UrlLauncher). Throws on any failure.
QCoro::Task<> nativeDownloadAndOpen(QString url, QString fileName, std::function<void(double)> onProgress,
                                    InstallerTrust trust, NativeUpdaterOptions options);

// nativeDownloadAndOpen, then after exitDelay ends the program with exit code 0 through the
// normal quit path. A failure passes on and the program keeps running.
QCoro::Task<> nativeLaunchInstallerAndExit(QString url, QString fileName, std::function<void(double)> onProgress,
                                           InstallerTrust trust, NativeUpdaterOptions options);

/*
 * Builds the user's private temporary folder path from the generic cache location plus company and
 * product names, taken from VersionInfo::current() or from built-in names when that throws.
 * makePrivateFolder creates the parent folder first. On Unix, mkdir then creates the tmp folder
 * with mode 0700. lstat then requires a real directory, not a symlink, owned by the current user,
 * and chmod clears any group or other bits; elsewhere only mkpath runs. Each failure becomes an
 * Exception saying the folder is unavailable or not private.
 */
#include "temp_dir/private_temp_dir.h"

#include "errors/exception.h"
#include "private_files/private_files.h"
#include "version_info/version_info.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

QString privateTempDir()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        throw Exception(QStringLiteral("the temporary folder is unavailable: no cache folder"));
    QString company = QStringLiteral("Tarvik App Development");
    QString product = QStringLiteral("Vantorel");
    try {
        const VersionInfo info = VersionInfo::current();
        company = info.companyName;
        product = info.productName;
    } catch (...) {
        // The folder name falls back to the product's defaults.
    }
    const QString path = QDir(cache).filePath(company + QLatin1Char('/') + product + QStringLiteral("/tmp"));
    try {
        makePrivateFolder(QFileInfo(path).path(), ExistingFolder::keep);
    } catch (const Exception &error) {
        throw Exception(QStringLiteral("the temporary folder is unavailable: ") + error.message());
    }
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is accepted so later calls reuse the folder; the lstat check below is what rejects an
    // existing entry that is not a private directory.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw Exception(QStringLiteral("the temporary folder is unavailable: cannot create ") + path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw Exception(QStringLiteral("the temporary folder is not private: ") + path);
    if ((st.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0)
        throw Exception(QStringLiteral("the temporary folder is not private: ") + path);
#else
    if (!QDir().mkpath(path))
        throw Exception(QStringLiteral("the temporary folder is unavailable: cannot create ") + path);
#endif
    return path;
}

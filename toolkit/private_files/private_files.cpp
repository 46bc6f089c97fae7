/*
 * Creates owner-only folders, narrows the modes of existing paths, writes whole files and clears
 * leftover temporary files. makePrivateFolder walks up from the cleaned absolute path to find the
 * missing folders, then creates them from the top down. It narrows a folder only when the folder
 * already existed. writePrivateFile hands all failure handling to PrivateFileWriter.
 * removeStraySaveFiles deletes a file beside a target only when the file has the writer's name
 * pattern and has not been modified for a minute.
 */
#include "private_files/private_files.h"

#include "errors/exception.h"
#include "private_files/private_file_writer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace {
// A file modified within this many seconds may belong to a write still running in another process,
// so the sweep leaves it.
constexpr qint64 kStrayAgeSeconds = 60;

// True only for "." followed by exactly six ASCII letters or digits: ".a1B2c3" passes, while
// ".tmp" (too short) and ".a1-2c3" fail.
bool isStraySuffix(QStringView suffix)
{
    if (suffix.size() != 7 || suffix.front() != u'.')
        return false;
    for (const QChar c : suffix.mid(1)) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')))
            return false;
    }
    return true;
}
}  // namespace

void makePrivateFolder(const QString &folder, ExistingFolder existing)
{
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // The folders to make, from the topmost missing one down.
    QStringList missing;
    // For example, if /home/u exists and the target is /home/u/x/y, missing ends as [/home/u/x,
    // /home/u/x/y].
    for (QString at = path; !QFileInfo::exists(at); at = QFileInfo(at).path()) {
        missing.prepend(at);
        // At the root, path() returns the same string, so the loop stops even if the root is
        // reported missing.
        if (QFileInfo(at).path() == at)
            break;
    }
    for (const QString &at : std::as_const(missing)) {
#ifdef Q_OS_UNIX
        // EEXIST is accepted for a folder made by someone else between the check and mkdir; the
        // isDir check below still rejects a file of that name.
        if (::mkdir(QFile::encodeName(at).constData(), 0700) != 0 && errno != EEXIST)
            throw Exception(u"cannot create the folder "_s + at + u": "_s
                            + QString::fromLocal8Bit(std::strerror(errno)));
#else
        // No mode is applied here; a failed mkdir is accepted if a folder is there anyway.
        if (!QDir().mkdir(at) && !QFileInfo(at).isDir())
            throw Exception(u"cannot create the folder "_s + at);
#endif
    }
    // Catches a path that already existed as a file, which the loop above left alone.
    if (!QFileInfo(path).isDir())
        throw Exception(u"cannot create the folder "_s + path + u": not a folder"_s);
    // Folders created above already have 0700, so only an existing folder is narrowed.
    if (existing == ExistingFolder::narrow && missing.isEmpty() && !narrowToOwner(path))
        throw Exception(u"cannot make the folder private: "_s + path);
}

bool narrowToOwner(const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // A path that does not exist counts as success; any other stat error returns false.
    if (::stat(native.constData(), &st) != 0)
        return errno == ENOENT;
    if ((st.st_mode & 0077) == 0)
        return true;
    // Masking with 0700 keeps only the owner bits, so setuid, setgid and sticky bits are dropped
    // too.
    return ::chmod(native.constData(), st.st_mode & 0700) == 0;
#else
    Q_UNUSED(path);
    return true;
#endif
}

void writePrivateFile(const QString &path, const QByteArray &bytes)
{
    // If write or commit throws, the writer is destroyed uncommitted and removes its new file.
    PrivateFileWriter file(path);
    file.write(bytes);
    file.commit();
}

void removeStraySaveFiles(const QString &path, const Clock &clock)
{
    const QFileInfo target(path);
    const QString name = target.fileName();
    const QDateTime cutoff = clock.nowUtc().addSecs(-kStrayAgeSeconds);
    const QFileInfoList entries = target.absoluteDir().entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        const QString entryName = entry.fileName();
        // For a target "settings.json", "settings.json.Ab12Cd" matches, but
        // "settings.json.corrupt-…" fails the suffix check.
        if (!entryName.startsWith(name) || !isStraySuffix(QStringView(entryName).mid(name.size())))
            continue;
        if (entry.lastModified().toUTC() > cutoff)
            continue;
        // A failed removal is ignored.
        QFile::remove(entry.absoluteFilePath());
    }
}

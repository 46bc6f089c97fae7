/*
 * Writes a file atomically and readable by its owner only. The constructor makes a uniquely named
 * temporary beside the target, write appends to it, and commit syncs, closes and renames it over
 * the target before syncing the folder. Any failure, or destruction before commit, unlinks the
 * temporary. After m_finished is set, further writes and commits throw.
 */
#include "private_files/private_file_writer.h"

#include "errors/exception.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Six letters or digits, the suffix removeStraySaveFiles() knows.
QString randomSuffix()
{
    // sizeof counts the closing NUL, hence the -1: 62 choices for each of the six places.
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix(u'.');
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(kAlphabet[QRandomGenerator::global()->bounded(int(sizeof(kAlphabet) - 1))]);
    return suffix;
}

// Makes the rename itself durable; a folder that cannot be synced (some file systems refuse)
// leaves the new file in place all the same.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
}  // namespace

PrivateFileWriter::PrivateFileWriter(QString target) : m_target(std::move(target))
{
    // O_EXCL refuses a name that already exists. Only that case is retried, up to eight times; any
    // other error stops at once.
    for (int attempt = 0; attempt < 8 && m_fd < 0; ++attempt) {
        m_temp = m_target + randomSuffix();
        m_fd = ::open(QFile::encodeName(m_temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        // errno is saved before building the message can change it.
        const int error = errno;
        // Set so that the destructor does not unlink a temporary name this writer never created.
        m_finished = true;
        throw Exception(u"cannot write "_s + m_target + u": "_s + errnoText(error));
    }
    // The mode is the file's whatever the umask; the rename keeps it.
    if (::fchmod(m_fd, 0600) != 0)
        fail(errnoText(errno));
}

PrivateFileWriter::~PrivateFileWriter() { discard(); }

void PrivateFileWriter::fail(const QString &reason)
{
    // discard closes and unlinks first, so the exception leaves no temporary behind.
    discard();
    throw Exception(u"cannot write "_s + m_target + u": "_s + reason);
}

void PrivateFileWriter::closeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void PrivateFileWriter::discard()
{
    if (m_finished)
        return;
    m_finished = true;
    closeFile();
    ::unlink(QFile::encodeName(m_temp).constData());
}

void PrivateFileWriter::write(QByteArrayView bytes)
{
    if (m_finished)
        throw Exception(u"cannot write "_s + m_target + u": the file was already closed"_s);
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(errnoText(errno));
        // A write that makes no progress is reported as a full disk rather than looping.
        if (n == 0)
            fail(errnoText(ENOSPC));
        data += n;
        left -= n;
        m_size += n;
    }
}

void PrivateFileWriter::commit()
{
    if (m_finished)
        throw Exception(u"cannot write "_s + m_target + u": the file was already closed"_s);
    int result;
    do {
        result = ::fsync(m_fd);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        fail(errnoText(errno));
    // m_fd is cleared before close, so a failing close is not closed again by discard.
    const int fd = m_fd;
    m_fd = -1;
    // EINTR from close counts as success.
    if (::close(fd) != 0 && errno != EINTR)
        fail(errnoText(errno));
    if (::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_target).constData()) != 0)
        fail(errnoText(errno));
    // Set only after the rename, so any earlier failure still removes the temporary.
    m_finished = true;
    // Runs after the new file is in place, and its failure is ignored.
    syncFolder(QFileInfo(m_target).absolutePath());
}

/*
 * Gives tests a tiny tmpfs to run out of space on. enterPrivateMountNamespace() must succeed
 * first: it unshares the mount namespace, adding a user namespace when plain unsharing is refused,
 * and makes all mounts private; its outcome is kept in a static error that SmallFilesystem checks
 * before mounting. fill() then writes one file until the tmpfs is full, and freeUp() deletes it.
 */
#include "support/small_filesystem.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {
QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// A failed open or a short write counts as failure.
bool writeProcFile(const char *path, const QByteArray &text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return ok;
}

// Non-empty until the namespace is entered; cleared on success so later calls return an empty
// string at once, while a failure leaves its reason here for SmallFilesystem and lets the next
// call try again.
QString &namespaceError()
{
    static QString error = QStringLiteral("enterPrivateMountNamespace() was not called");
    return error;
}

constexpr const char *kFiller = ".filler";
}  // namespace

QString enterPrivateMountNamespace()
{
    if (namespaceError().isEmpty())
        return {};
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWNS) != 0) {
        // No mount rights: a user namespace of our own gives them for the mount namespace.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return namespaceError() = QStringLiteral("no mount namespace: ") + errnoText();
        // Written before the gid map; its result is not checked.
        writeProcFile("/proc/self/setgroups", "deny");
        // Maps id 0 inside the namespace to the caller, one id wide: uid 1000 gives "0 1000 1".
        if (!writeProcFile("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1")
            || !writeProcFile("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
            return namespaceError() = QStringLiteral("cannot map the user into its namespace: ") + errnoText();
    }
    // Nothing mounted here reaches the namespace the process came from.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return namespaceError() = QStringLiteral("cannot make the mounts private: ") + errnoText();
    namespaceError().clear();
    return {};
}

SmallFilesystem::SmallFilesystem(qint64 bytes)
{
    if (!namespaceError().isEmpty()) {
        m_error = namespaceError();
        return;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no folder to mount on");
        return;
    }
    // For bytes = 65536 this reads size=65536,mode=0700.
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData())
        != 0) {
        m_error = QStringLiteral("cannot mount a tmpfs: ") + errnoText();
        return;
    }
    m_mounted = true;
}

SmallFilesystem::~SmallFilesystem()
{
    // MNT_DETACH unmounts lazily, so files still open do not block it.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

void SmallFilesystem::fill()
{
    const int fd = ::open(QFile::encodeName(filePath(QLatin1String(kFiller))).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QByteArray block(4096, 'f');
    // Full blocks until the tmpfs refuses one; a write cut short by a signal is retried.
    for (;;) {
        const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    // The last partial page too.
    while (::write(fd, "f", 1) == 1) {}
    ::close(fd);
}

// Deleting the filler gives its space back to the tmpfs.
void SmallFilesystem::freeUp() { QFile::remove(filePath(QLatin1String(kFiller))); }

QByteArray SmallFilesystem::contents(const QString &path)
{
    QFile f(path);
    // Any file that cannot be opened reads as <missing>.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

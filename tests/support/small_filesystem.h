#pragma once

// A file system of a few KiB that a test fills up, for writes that fail as on a full disk.
//
// It is a tmpfs mounted in a mount namespace of the test process alone, so nothing is ever
// mounted outside it and nothing stays mounted once the process ends. As root the process takes a
// mount namespace of its own; without mount rights it takes a user namespace as well, in which it
// may mount a tmpfs (what `unshare -rm` does), so no privilege is needed where the kernel allows
// unprivileged user namespaces.

#include <QString>
#include <QTemporaryDir>

// Moves the process into its private mount namespace. Unsharing the user namespace needs a
// process of one thread: call it from a namespace-scope initialiser of the test's source file,
// which runs before main() and before Qt starts any thread. Returns "" or why it failed.
QString enterPrivateMountNamespace();

class SmallFilesystem {
public:
    // Mounts a tmpfs of `bytes` (rounded up to pages) on a new folder; see error() when not.
    explicit SmallFilesystem(qint64 bytes = 64 * 1024);
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem &) = delete;
    SmallFilesystem &operator=(const SmallFilesystem &) = delete;

    bool isMounted() const { return m_mounted; }
    QString error() const { return m_error; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Takes all the space left with one file, until the file system refuses a byte.
    void fill();
    // Gives that space back.
    void freeUp();

    // The bytes of a file, "<missing>" when it cannot be read.
    static QByteArray contents(const QString &path);

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_error;
};

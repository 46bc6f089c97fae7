#pragma once

#include <QByteArrayView>
#include <QString>

// Writes one file of the product so that any failure is seen. The bytes go to a new file beside
// the target ("<name>.XXXXXX", mode 0600); every write is checked, the file is flushed to disk
// and closed, and only then renamed over the target. Until commit() has succeeded the target
// keeps what it held; a writer that fails, or is destroyed before commit(), removes its file.
// Every failure throws Exception: "cannot write <target>: <reason>".
class PrivateFileWriter {
public:
    // Opens the new file beside `target`; the folder must exist.
    explicit PrivateFileWriter(QString target);
    ~PrivateFileWriter();
    PrivateFileWriter(const PrivateFileWriter &) = delete;
    PrivateFileWriter &operator=(const PrivateFileWriter &) = delete;

    void write(QByteArrayView bytes);
    // Flushes the file to disk, closes it and renames it over the target.
    void commit();
    // Removes the new file; the target is left as it was. Nothing happens after commit().
    void discard();

    const QString &target() const { return m_target; }
    qint64 size() const { return m_size; }

private:
    [[noreturn]] void fail(const QString &reason);
    void closeFile();

    QString m_target;
    QString m_temp;
    int m_fd = -1;
    qint64 m_size = 0;
    bool m_finished = false;
};

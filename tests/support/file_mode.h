#pragma once

// Test helper: the permission bits of a file or folder, -1 when there is none.

#include <QFile>
#include <QString>

#include <sys/stat.h>

inline int fileMode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

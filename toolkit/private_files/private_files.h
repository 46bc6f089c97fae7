#pragma once

#include "clock/clock.h"

#include <QByteArray>
#include <QString>

// Files the product writes are readable by the user only: files 0600, folders it creates 0700.
// A folder or file that already exists is never widened; only the product's own are narrowed.

enum class ExistingFolder {
    keep,    // someone else's (the desktop's autostart folder): created 0700 when missing, else left alone
    narrow,  // the product's own: also narrowed to its owner when it exists wider
};

// Makes `folder` and every missing folder above it with mode 0700; folders above it that exist
// are left as they are. Throws Exception when it cannot be made.
void makePrivateFolder(const QString &folder, ExistingFolder existing);

// Takes group and other permissions away from an existing file or folder of the product; a
// missing one is not an error. Returns false when they could not be taken.
bool narrowToOwner(const QString &path);

// Writes `bytes` as the whole of `path` with mode 0600 through a PrivateFileWriter: complete or
// not at all, the old file kept whole on any failure. Throws Exception naming the file and the
// reason.
void writePrivateFile(const QString &path, const QByteArray &bytes);

// Removes what an interrupted save-file write of `path` may have left beside it: files named
// "<name>.XXXXXX" (six letters or digits) untouched for a minute, so that a write under way in
// another process keeps its file. "Now" is the clock's.
void removeStraySaveFiles(const QString &path, const Clock &clock = Clock::system());

#pragma once

#include <QString>

// The user's private temporary folder: "<cache home>/<Company>/<Product>/tmp", created with mode
// 0700 and checked to be a real folder owned by the user (never the shared /tmp itself).
// Throws Exception when it cannot be made or is not private.
QString privateTempDir();

#pragma once

#include <QString>

#include <optional>

// Text that came from elsewhere (names and titles from the back end) as it may be shown, alone or
// inside a sentence of ours: its explicit directional formatting characters (embeddings,
// overrides and isolates, U+202A to U+202E and U+2066 to U+2069) are removed, so it reads in the
// order it was written, and text holding right-to-left letters is wrapped as one first-strong
// isolate (U+2068 ... U+2069), so it does not reorder the text around it. Text without characters
// from U+0590 up comes back unchanged, without a copy. Call it once when a row is built.
QString remoteText(const QString &text);
std::optional<QString> remoteText(const std::optional<QString> &text);

/*
 * Removes explicit directional formatting characters from remote text. It walks the text by code
 * point, so a surrogate pair is judged as one character. If a strong right-to-left letter remains,
 * the result is wrapped in a first-strong isolate.
 */
#include "text/remote_text.h"

#include <algorithm>

namespace {
constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;

bool isExplicitFormatting(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }
}  // namespace

QString remoteText(const QString &text)
{
    // Below U+0590 there are neither right-to-left letters nor directional controls.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x0590; }))
        return text;
    QString out;
    out.reserve(text.size() + 2);
    bool rightToLeft = false;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype length = 1;
        char32_t c = text.at(i).unicode();
        // A lone surrogate is taken as one unit with its own direction and copied as it is.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            length = 2;
        }
        if (!isExplicitFormatting(c)) {
            const QChar::Direction direction = QChar::direction(c);
            // Only the strong right-to-left classes count; digits and neutral characters never
            // cause the wrap.
            rightToLeft = rightToLeft || direction == QChar::DirR || direction == QChar::DirAL;
            out.append(QStringView(text).mid(i, length));
        }
        i += length;
    }
    // Text that only had formatting characters removed comes back unwrapped.
    if (rightToLeft)
        return QChar(kFirstStrongIsolate) + out + QChar(kPopDirectionalIsolate);
    return out;
}

std::optional<QString> remoteText(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return remoteText(*text);
}

// Replies of Google's token endpoint: the parse of the token exchange and the tokens' reader.

#include "fuzz_support.h"

#include "core/auth/desktop_oauth_chooser.h"

#include <QJsonDocument>

// The reader is private; this friend reaches it.
class DesktopOAuthChooserTest {
public:
    static DesktopTokens tokensFrom(const QJsonObject &json) { return DesktopOAuthChooser::tokensFromResponse(json); }
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(fuzz::bytes(data, size), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return 0;  // refused before the reader, as the exchange does
    fuzz::read([&] {
        const DesktopTokens tokens = DesktopOAuthChooserTest::tokensFrom(doc.object());
        constexpr qint64 kBound = qint64(1) << 62;
        if (tokens.expiresIn && (*tokens.expiresIn > kBound || *tokens.expiresIn < -kBound))
            __builtin_trap();  // the reader keeps the lifetime within about half the range
    });
    return 0;
}

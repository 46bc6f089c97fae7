/*
 * Accepts only a strictly parsed https URL with a host and returns it fully encoded; anything else
 * gives an empty string.
 */
#include "text/secure_image_url.h"

#include <QUrl>

QString secureImageUrl(const std::optional<QString> &address)
{
    if (!address || address->isEmpty())
        return {};
    const QUrl url(*address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return {};
    return url.toString(QUrl::FullyEncoded);
}

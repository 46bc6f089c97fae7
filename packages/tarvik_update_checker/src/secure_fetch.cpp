/*
 * Sends HTTP requests through HttpClient while following redirects itself, so each hop's address
 * is checked against the build's allowed origins before it is requested. The caller's totalTimeout
 * becomes one deadline shared by every hop.
 */
#include "secure_fetch.h"

#include "build_settings/build_settings.h"
#include "errors/exception.h"

#include <QDeadlineTimer>

using namespace Qt::StringLiterals;

bool isSecureUpdateUrl(const QUrl &url) { return BuildSettings::isAllowedOrigin(url); }

namespace {
// The target must pass the origin rule on its own. A move from https to any other scheme is
// refused even when that scheme would be allowed, such as an https address redirecting to loopback
// http.
bool redirectAllowed(const QUrl &from, const QUrl &to)
{
    if (!isSecureUpdateUrl(to))
        return false;
    // Never from https down to plain http.
    return !(from.scheme() == "https"_L1 && to.scheme() != "https"_L1);
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}
}  // namespace

QCoro::Task<HttpResponse> sendFollowingSecureRedirects(HttpClient *client, HttpRequest request, int maxRedirects)
{
    if (!isSecureUpdateUrl(request.url))
        throw HttpError(HttpError::Kind::redirect,
                        u"Refused an address that is not https: "_s
                            + request.url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
    // The client must not follow redirects on its own, or those hops would bypass redirectAllowed.
    request.followSameOriginRedirects = false;
    const auto total = request.totalTimeout;
    // A zero or negative totalTimeout means no limit for any hop.
    QDeadlineTimer deadline(total.count() > 0 ? QDeadlineTimer(total) : QDeadlineTimer(QDeadlineTimer::Forever));
    for (int hop = 0;; ++hop) {
        if (total.count() > 0) {
            const qint64 left = deadline.remainingTime();
            if (left <= 0)
                throw TimeoutException(u"Request timed out after %1 ms"_s.arg(total.count()));
            // Each hop gets only the time that is left: with 10000 ms in total and a first hop
            // taking 7000 ms, the second is sent with about 3000 ms.
            request.totalTimeout = std::chrono::milliseconds(left);
        }
        HttpResponse response = co_await client->send(request);
        if (!isRedirect(response.statusCode))
            co_return response;
        const QByteArray location = response.header("Location");
        // A redirect status without a Location header is handed back unchanged; callers judge it
        // by its status code.
        if (location.isEmpty())
            co_return response;
        // hop counts the redirects already followed, so with maxRedirects 5 the sixth redirect
        // response throws.
        if (hop >= maxRedirects)
            throw HttpError(HttpError::Kind::redirect, u"Too many redirects (more than %1)"_s.arg(maxRedirects));
        // resolved() turns a relative Location into an absolute address against the current one.
        const QUrl target = request.url.resolved(QUrl::fromEncoded(location));
        if (!redirectAllowed(request.url, target))
            throw HttpError(HttpError::Kind::redirect, u"Redirect to an address that is not https refused: "_s
                                                           + target.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
        request.url = target;
    }
}

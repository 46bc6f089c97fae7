#pragma once

#include "http/http_client.h"

#include <QCoroTask>

// The update checker's rule for addresses: https, or plain http to a loopback host.
bool isSecureUpdateUrl(const QUrl &url);

// Sends `request` and follows up to `maxRedirects` redirects itself, each only from https to
// https (or between loopback http addresses). The request's totalTimeout covers all hops.
// Throws HttpError(redirect) on a refused or excessive redirect and on an insecure address.
QCoro::Task<HttpResponse> sendFollowingSecureRedirects(HttpClient *client, HttpRequest request, int maxRedirects = 5);

#pragma once

// The reason phrase of an HTTP status, for the stand-ins' status lines (header only).

#include <QByteArray>

#include <array>
#include <utility>

namespace devstack {

// The phrase of a status the stand-ins send, or `fallback` for any other.
inline QByteArray reasonPhrase(int status, const QByteArray &fallback)
{
    static constexpr std::array<std::pair<int, const char *>, 17> kPhrases{{
        {200, "OK"},
        {201, "Created"},
        {204, "No Content"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {307, "Temporary Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {409, "Conflict"},
        {429, "Too Many Requests"},
        {500, "Internal Server Error"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
    }};
    for (const auto &[code, phrase] : kPhrases)
        if (code == status)
            return QByteArray(phrase);
    return fallback;
}

}  // namespace devstack

/*
 * Runs a loopback HTTP server that imitates an alerts backend for development. From in-memory
 * state it serves per-user alerts, channel toggles, watched videos, channel requests and device
 * registrations, and a /_control API lets tests drive it. handleRequest sends control paths
 * straight to control. Every other call is logged, matched against queued faults, checked for a
 * token and then dispatched to route. Alerts come from emitAlert, which is called by the control
 * API, by setLive and by an optional timer that walks the sample catalogue. Replies are written by
 * hand as HTTP/1.1 with Connection: close, and respondWithFault can delay, stall, truncate or
 * throttle them.
 */
#include "dev_backend.h"

#include "common/http_reason.h"
#include "token_check.h"

#include <QDateTime>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <array>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
// Per-user cap enforced in deliver, which drops the oldest alerts first.
constexpr int kMaxAlertsPerUser = 1000;
// Upper bound on what alerts/recent returns, newest first.
constexpr int kRecentAlerts = 50;
// Cap on the request log kept in handleRequest; the oldest entry is removed once it is exceeded.
constexpr int kMaxLogEntries = 5000;

QString methodName(QHttpServerRequest::Method method)
{
    using Method = QHttpServerRequest::Method;
    // Methods outside this table are reported as OTHER, which no route accepts, so a known path
    // answers them with 405.
    static const std::array<std::pair<Method, QString>, 7> kNames{{
        {Method::Get, u"GET"_s},
        {Method::Post, u"POST"_s},
        {Method::Put, u"PUT"_s},
        {Method::Delete, u"DELETE"_s},
        {Method::Patch, u"PATCH"_s},
        {Method::Head, u"HEAD"_s},
        {Method::Options, u"OPTIONS"_s},
    }};
    for (const auto &[known, name] : kNames)
        if (known == method)
            return name;
    return u"OTHER"_s;
}

QByteArray headerOf(const QHttpServerRequest &request, const QByteArray &name)
{
    // Header names are compared case-insensitively; the first match wins and a missing header
    // gives an empty array.
    for (const auto &[key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// Any JSON value as text (QJsonDocument writes only objects and arrays).
QByteArray jsonText(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A scalar is wrapped in a one-element array and the brackets are cut off: 42 becomes "[42]"
    // and then "42".
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

std::optional<QJsonObject> objectBody(const QByteArray &body, const QByteArray &contentType)
{
    // Only the prefix is checked, so parameters such as a charset are allowed; a wrong type, a
    // parse error or a non-object document gives nullopt, which callers turn into 400.
    if (!contentType.toLower().startsWith("application/json"))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

QJsonValue loggedBody(const QByteArray &body)
{
    if (body.isEmpty())
        return QJsonValue();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError)
        return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    return QString::fromUtf8(body);
}

// The phrase comes from the shared table, with OK below 400 and Error from 400 up as fallbacks.
QByteArray standardReason(int status) { return devstack::reasonPhrase(status, status < 400 ? "OK" : "Error"); }
}  // namespace

DevBackend::DevBackend(QObject *parent) : DevBackend(Options(), parent) {}

DevBackend::DevBackend(Options options, QObject *parent) : QAbstractHttpServer(parent), m_options(std::move(options))
{
    // The catalogue is seeded from the current clock; reset reseeds it the same way.
    m_catalogue = sampleCatalogue(now());
    connect(&m_schedule, &QTimer::timeout, this, [this] {
        if (m_catalogue.isEmpty())
            return;
        // Round robin: with 3 channels, turns 0, 1, 2 and 3 pick channels 0, 1, 2 and 0 again. The
        // spec has no uid, so emitAlert delivers only to users who enabled that channel.
        const SampleChannel &c = m_catalogue.at(m_scheduleTurn++ % m_catalogue.size());
        QJsonObject spec;
        spec.insert(u"channelId"_s, c.channelId);
        spec.insert(u"kind"_s, u"live"_s);
        emitAlert(spec);
    });
}

DevBackend::~DevBackend() = default;

// A clock in Options overrides wall time, which lets tests fix createdAt values and token expiry.
qint64 DevBackend::now() const { return m_options.clockMs ? m_options.clockMs() : QDateTime::currentMSecsSinceEpoch(); }

quint16 DevBackend::start(quint16 port)
{
    // Binds to loopback only; the port that listen reports is stored for baseUrl.
    m_port = listen(QHostAddress::LocalHost, port);
    return m_port;
}

QString DevBackend::baseUrl() const { return u"http://127.0.0.1:%1"_s.arg(m_port); }

void DevBackend::setAlertSchedule(int intervalMs)
{
    // Zero or a negative interval stops the timer, and a positive one starts it or restarts it.
    if (intervalMs <= 0) {
        m_schedule.stop();
        return;
    }
    m_schedule.start(intervalMs);
}

// operator[] creates an empty UserState for an unseen uid, so any authenticated call creates the
// user, which /_control/state can then find.
DevBackend::UserState &DevBackend::user(const QString &uid) { return m_users[uid]; }

// Linear search; the returned pointer points into m_catalogue, which reset reassigns.
SampleChannel *DevBackend::channel(const QString &id)
{
    for (SampleChannel &c : m_catalogue)
        if (c.channelId == id)
            return &c;
    return nullptr;
}

// The alert id counter, the last alert time and the schedule timer are left alone, so alert ids
// and createdAt values keep increasing across resets.
void DevBackend::reset()
{
    m_users.clear();
    m_faults.clear();
    m_log = QJsonArray();
    m_catalogue = sampleCatalogue(now());
    m_patterns.clear();
    m_scheduleTurn = 0;
}

// ---- responses ----

DevBackend::Reply DevBackend::json(int status, const QJsonValue &value)
{
    Reply r;
    r.status = status;
    r.body = jsonText(value);
    return r;
}

DevBackend::Reply DevBackend::error(int status, const QString &message)
{
    QJsonObject o;
    o.insert(u"message"_s, message);
    return json(status, o);
}

QByteArray DevBackend::head(const Reply &reply, qint64 contentLength)
{
    // The status line uses the reply's own reason when one is set, else the standard phrase.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
                     + reply.reason.value_or(standardReason(reply.status)) + "\r\n";
    if (!reply.contentType.isEmpty())
        out += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto &[name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    // The length is a parameter so that stalled and truncated replies can announce a length that
    // differs from what is sent.
    out += "Content-Length: " + QByteArray::number(contentLength) + "\r\nConnection: close\r\n\r\n";
    return out;
}

void DevBackend::write(QPointer<QTcpSocket> socket, const Reply &reply)
{
    if (!socket)
        return;
    socket->write(head(reply, reply.body.size()) + reply.body);
    // Sent as one write, followed by disconnectFromHost, which closes once pending data has been
    // written.
    socket->disconnectFromHost();
}

// ---- faults ----

void DevBackend::addFault(const QJsonObject &spec)
{
    Fault f;
    // Upper-casing lets "get" match GET, and an empty method matches any. The path defaults to "*"
    // and the count to 1; a count of zero or below never runs down, so that fault stays until it
    // is cleared.
    f.method = spec.value(u"method"_s).toString().toUpper();
    f.path = spec.value(u"path"_s).toString(u"*"_s);
    f.remaining = spec.value(u"count"_s).toInt(1);
    f.spec = spec;
    m_faults.append(f);
}

void DevBackend::clearFaults() { m_faults.clear(); }

QJsonArray DevBackend::pendingFaults() const
{
    QJsonArray out;
    for (const Fault &f : m_faults) {
        QJsonObject o = f.spec;
        o.insert(u"remaining"_s, f.remaining);
        out.append(o);
    }
    return out;
}

std::optional<QJsonObject> DevBackend::takeFault(const QString &method, const QString &path)
{
    for (qsizetype i = 0; i < m_faults.size(); ++i) {
        Fault &f = m_faults[i];
        // Faults are tried in the order they were added, and the first match wins; the path is
        // compared in its encoded form.
        if ((f.path == "*"_L1 || f.path == path) && (f.method.isEmpty() || f.method == method)) {
            const QJsonObject spec = f.spec;
            // Only positive counts are decremented: with a count of 2, the first match leaves 1
            // and the second removes the fault.
            if (f.remaining > 0 && --f.remaining == 0)
                m_faults.removeAt(i);
            return spec;
        }
    }
    return std::nullopt;
}

static bool faultReplaces(const QJsonObject &spec)
{
    // Any of these keys makes the fault supply the whole reply; without them it only changes how
    // the real reply is delivered (reason, headers, delay, stall, trickle or rate, truncation).
    for (const char *key : {"status", "message", "json", "raw", "hugeBytes"})
        if (spec.contains(QLatin1String(key)))
            return true;
    return false;
}

// The status of an injected reply: as given, else 200 for a given body and 500 otherwise.
static int faultStatus(const QJsonObject &spec)
{
    const bool hasBody = spec.contains(u"json"_s) || spec.contains(u"raw"_s) || spec.contains(u"hugeBytes"_s);
    // For example, {"raw":"x"} gives 200, {"message":"m"} gives 500, and {"status":503,"json":1}
    // gives 503.
    return spec.value(u"status"_s).toInt(hasBody ? 200 : 500);
}

void DevBackend::respondWithFault(QPointer<QTcpSocket> socket, const QJsonObject &spec, const Reply &normal)
{
    Reply reply = normal;
    if (faultReplaces(spec)) {
        reply = Reply();
        reply.status = faultStatus(spec);
        if (spec.contains(u"json"_s)) {
            reply.body = jsonText(spec.value(u"json"_s));
        } else if (spec.contains(u"raw"_s)) {
            reply.body = spec.value(u"raw"_s).toString().toUtf8();
        } else if (spec.contains(u"hugeBytes"_s)) {
            // hugeBytes is clamped to the range 16 bytes to 512 MiB.
            const qint64 size = std::clamp<qint64>(spec.value(u"hugeBytes"_s).toInteger(), 16, 512LL * 1024 * 1024);
            // The wrapper {"pad":""} is 10 bytes, so size - 10 padding bytes make the body exactly
            // size bytes; 16 gives six x characters.
            reply.body = "{\"pad\":\"" + QByteArray(size - 10, 'x') + "\"}";
        } else {
            QJsonObject o;
            o.insert(u"message"_s,
                     spec.contains(u"message"_s) ? spec.value(u"message"_s) : QJsonValue(u"Injected fault"_s));
            reply.body = jsonText(o);
        }
        // The content type is set only when the fault replaces the reply; otherwise the routed
        // reply keeps its own.
        reply.contentType = spec.value(u"contentType"_s).toString(u"application/json"_s).toUtf8();
    }
    if (spec.contains(u"reason"_s))
        reply.reason = spec.value(u"reason"_s).toString().toUtf8();
    const QJsonObject headers = spec.value(u"headers"_s).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        const QByteArray name = it.key().toLatin1(), value = it.value().toString().toUtf8();
        // A header whose name or value contains CR or LF is dropped, so a spec cannot add extra
        // lines to the head.
        if (!name.contains('\n') && !name.contains('\r') && !value.contains('\n') && !value.contains('\r'))
            reply.headers.append({name, value});
    }

    const QString stall = spec.value(u"stall"_s).toString();
    const bool truncate = spec.value(u"truncate"_s).toBool();
    // Trickle intervals are limited to one minute and rates to 1 GiB per second; zero turns each
    // mode off.
    const int trickleMs = std::clamp(spec.value(u"trickleMs"_s).toInt(0), 0, 60'000);
    const qint64 rate = std::clamp<qint64>(spec.value(u"rateBytesPerSecond"_s).toInteger(0), 0, 1 << 30);
    // Leading blanks keep the body what it was while making it last long enough.
    const auto padTo = [&reply](qsizetype bytes) {
        if (reply.body.size() < bytes)
            reply.body.prepend(QByteArray(bytes - reply.body.size(), ' '));
    };
    // Padding only ever grows the body. In trickle mode it reaches trickleBytes (64 by default),
    // so 100 ms per byte lasts at least 6.4 s; in rate mode it reaches bodyBytes. Trickle wins
    // when both are set.
    if (trickleMs > 0)
        padTo(std::clamp<qsizetype>(spec.value(u"trickleBytes"_s).toInt(64), 1, 1 << 20));
    else if (rate > 0)
        padTo(std::clamp<qsizetype>(spec.value(u"bodyBytes"_s).toInteger(0), 0, qsizetype(64) << 20));
    // Captures copies of the reply and the settings so that it can still run from a timer after
    // this method has returned.
    auto deliver = [socket, reply, stall, truncate, trickleMs, rate] {
        if (!socket)
            return;
        if (stall == "silent"_L1)
            return;  // the connection stays open and quiet until the client gives up
        if (stall == "afterHeaders"_L1) {
            // The head promises the full length, but no body follows and the connection is left
            // open.
            socket->write(head(reply, reply.body.size()));
            return;
        }
        if (trickleMs > 0 || rate > 0) {
            // The head at once, then the body piece by piece (one byte per trickleMs, or a tenth
            // of a second's share of the rate), until it is all out or the client has gone.
            socket->write(head(reply, reply.body.size()));
            const int interval = trickleMs > 0 ? trickleMs : 100;
            // A rate of 1000 sends 100 bytes per 100 ms tick; rates below 10 still send 1 byte per
            // tick.
            const qsizetype share = trickleMs > 0 ? 1 : std::max<qsizetype>(1, qsizetype(rate / 10));
            // The timer is parented to the socket, so it is deleted together with it.
            auto *timer = new QTimer(socket);
            timer->setTimerType(Qt::PreciseTimer);
            // A shared counter lets the non-mutable lambda below advance its offset between ticks.
            auto sent = std::make_shared<qsizetype>(0);
            QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, share, body = reply.body] {
                // Stops as soon as the client has gone, leaving the rest unsent.
                if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
                    timer->stop();
                    return;
                }
                socket->write(body.mid(*sent, share));
                *sent += share;
                if (*sent >= body.size()) {
                    timer->stop();
                    socket->disconnectFromHost();
                }
            });
            timer->start(interval);
            return;
        }
        if (truncate) {
            // Announces double the length plus 16 and sends half the body, then closes: for 100
            // bytes, Content-Length is 216 and 50 bytes are sent.
            socket->write(head(reply, reply.body.size() * 2 + 16) + reply.body.left(reply.body.size() / 2));
            socket->disconnectFromHost();
            return;
        }
        write(socket, reply);
    };
    const int delay = spec.value(u"delayMs"_s).toInt(0);
    // With this object as context, the timer is dropped if the backend is destroyed first; deliver
    // itself checks the socket.
    if (delay > 0)
        QTimer::singleShot(delay, Qt::PreciseTimer, this, deliver);
    else
        deliver();
}

// ---- requests ----

void DevBackend::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    write(socket, error(404, u"Not found"_s));
}

bool DevBackend::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // QPointer lets later and delayed writes notice that the socket has been deleted meanwhile.
    const QPointer<QTcpSocket> s(socket);
    const QString method = methodName(request.method());
    // The encoded path is used to detect control calls, match faults and fill the log, and it is
    // split into segments below.
    const QString rawPath = request.url().path(QUrl::FullyEncoded);
    const QUrlQuery query = request.query();
    const QByteArray body = request.body();
    const QByteArray contentType = headerOf(request, "Content-Type");

    // Control calls bypass the log, the faults and the token check.
    if (rawPath == "/_control"_L1 || rawPath.startsWith("/_control/"_L1)) {
        write(s, control(method, rawPath, query, body));
        return true;
    }

    const QByteArray authorization = headerOf(request, "Authorization");
    QJsonObject entry;
    entry.insert(u"method"_s, method);
    entry.insert(u"path"_s, rawPath);
    QJsonObject queryJson;
    for (const auto &[k, v] : query.queryItems(QUrl::FullyDecoded))
        queryJson.insert(k, v);
    entry.insert(u"query"_s, queryJson);
    entry.insert(u"hasAuthorization"_s, !authorization.isEmpty());
    entry.insert(u"contentType"_s, QString::fromLatin1(contentType));
    entry.insert(u"body"_s, loggedBody(body));
    entry.insert(u"at"_s, now());

    // The fault is taken, using up one of its count, before the token is checked, so it fires even
    // for requests with an invalid token.
    const std::optional<QJsonObject> fault = takeFault(method, rawPath);
    // The token is checked against the time in seconds.
    const TokenCheck check = TokenCheck::verify(authorization, m_options.projectId, now() / 1000);
    entry.insert(u"uid"_s, check.uid ? QJsonValue(*check.uid) : QJsonValue());

    Reply reply;
    // A replacing fault skips both the token check and routing, so reply stays default and
    // respondWithFault builds the real one.
    if (fault && faultReplaces(*fault)) {
        // The injected reply stands in for the endpoint; state is not touched.
    } else if (!check.uid) {
        reply = error(401, check.reason);
    } else {
        // Split the encoded path so that an encoded "/" stays inside its segment.
        QStringList segments;
        // mid(1) drops the leading slash: "/channels/a%2Fb/enable" gives channels, a/b and enable,
        // and "/alerts/" gives alerts and an empty segment, which no route matches.
        for (const QString &part : rawPath.mid(1).split(u'/'))
            segments << QUrl::fromPercentEncoding(part.toUtf8());
        reply = route(method, segments, query, body, contentType, *check.uid);
    }
    // For a replacing fault, the log shows the injected status rather than the unused default
    // reply.
    entry.insert(u"status"_s, fault && faultReplaces(*fault) ? faultStatus(*fault) : reply.status);
    entry.insert(u"fault"_s, bool(fault));
    if (fault && fault->value(u"name"_s).isString())
        entry.insert(u"faultName"_s, fault->value(u"name"_s));
    m_log.append(entry);
    if (m_log.size() > kMaxLogEntries)
        m_log.removeFirst();

    // A non-replacing fault receives the routed reply so that it can alter its delivery.
    if (fault)
        respondWithFault(s, *fault, reply);
    else
        write(s, reply);
    // Every request is claimed as handled here.
    return true;
}

QJsonObject DevBackend::channelJson(const SampleChannel &c, const UserState &state) const
{
    // Empty text is sent as JSON null.
    const auto textOrNull = [](const QString &t) { return t.isEmpty() ? QJsonValue() : QJsonValue(t); };
    QJsonObject o;
    o.insert(u"channelId"_s, c.channelId);
    // Channels the user never toggled report false.
    o.insert(u"enabled"_s, state.enabled.value(c.channelId, false));
    o.insert(u"newVideoEnabled"_s, state.newVideoEnabled.value(c.channelId, false));
    o.insert(u"liveStatus"_s, c.liveStatus);
    o.insert(u"name"_s, c.name);
    o.insert(u"handle"_s, c.handle);
    o.insert(u"thumbnailUrl"_s, c.thumbnailUrl);
    o.insert(u"liveVideoId"_s, textOrNull(c.liveVideoId));
    o.insert(u"liveTitle"_s, textOrNull(c.liveTitle));
    o.insert(u"scheduledStartTime"_s, textOrNull(c.scheduledStartTime));
    QJsonArray videos;
    for (const QJsonObject &v : c.recentVideos)
        videos.append(v);
    o.insert(u"recentVideos"_s, videos);
    return o;
}

DevBackend::Reply DevBackend::route(const QString &method, const QStringList &seg, const QUrlQuery &query,
                                    const QByteArray &body, const QByteArray &contentType, const QString &uid)
{
    UserState &state = user(uid);
    const int n = int(seg.size());
    const QString root = seg.value(0);
    const auto needs = [&method](const char *m) { return method == QLatin1String(m); };
    // Shared replies, built up front for the routes below.
    const Reply notAllowed = error(405, u"Method not allowed"_s);
    const Reply badBody = error(400, u"Request body must be a JSON object"_s);
    const Reply ok = json(200, QJsonObject{{u"ok"_s, true}});

    if (root == "alerts"_L1 && n == 1) {
        if (!needs("GET"))
            return notAllowed;
        bool valid = false;
        // since is required; a missing or non-integer value gives 400.
        const qint64 since = query.queryItemValue(u"since"_s).toLongLong(&valid);
        if (!valid)
            return error(400, u"'since' must be an integer"_s);
        QJsonArray events;
        // The cursor is the newest createdAt returned, or since itself when nothing is newer, so
        // clients can pass it straight back. An alert with createdAt equal to since is excluded,
        // which is why emitAlert keeps createdAt strictly increasing.
        qint64 cursor = since;
        for (const QJsonObject &e : state.alerts) {
            const qint64 at = e.value(u"createdAt"_s).toInteger();
            if (at > since) {
                events.append(e);
                cursor = std::max(cursor, at);
            }
        }
        return json(200, QJsonObject{{u"events"_s, events}, {u"cursor"_s, cursor}});
    }
    if (root == "alerts"_L1 && n == 2 && seg[1] == "recent"_L1) {
        if (!needs("GET"))
            return notAllowed;
        QJsonArray events;
        // Walks from the end, so the newest comes first, stopping at kRecentAlerts.
        for (qsizetype i = state.alerts.size() - 1; i >= 0 && events.size() < kRecentAlerts; --i)
            events.append(state.alerts.at(i));
        return json(200, QJsonObject{{u"events"_s, events}});
    }
    if (root == "watched"_L1 && n == 1) {
        if (!needs("POST"))
            return notAllowed;
        const auto o = objectBody(body, contentType);
        if (!o)
            return badBody;
        const QJsonValue id = o->value(u"videoId"_s);
        if (!id.isString() || id.toString().isEmpty())
            return error(400, u"'videoId' must be non-empty text"_s);
        // Duplicates are ignored, and first-watched order is kept.
        if (!state.watched.contains(id.toString()))
            state.watched.append(id.toString());
        return ok;
    }
    if (root == "channels"_L1 && n == 1) {
        if (!needs("GET"))
            return notAllowed;
        QJsonArray channels;
        for (const SampleChannel &c : m_catalogue)
            channels.append(channelJson(c, state));
        return json(200, QJsonObject{{u"channels"_s, channels},
                                     {u"watchedVideoIds"_s, QJsonArray::fromStringList(state.watched)}});
    }
    if (root == "channels"_L1 && n >= 3) {
        SampleChannel *c = channel(seg[1]);
        // The remaining segments are joined, so "new-video/enable" spans two of them.
        const QString action = seg.mid(2).join(u'/');
        const bool known = action == "pattern"_L1 || action == "enable"_L1 || action == "disable"_L1
                           || action == "new-video/enable"_L1 || action == "new-video/disable"_L1;
        // Unknown actions get 404 before the method check and the channel lookup.
        if (!known)
            return error(404, u"Not found"_s);
        if (action == "pattern"_L1) {
            if (!needs("GET"))
                return notAllowed;
            if (!c)
                return error(404, u"Channel not found"_s);
            const auto set = m_patterns.constFind(c->channelId);
            // A pattern set through the control API overrides the one generated from the channel
            // and the current time.
            return json(200, set != m_patterns.cend() ? *set : samplePattern(*c, now()));
        }
        if (!needs("POST"))
            return notAllowed;
        if (!c)
            return error(404, u"Channel not found"_s);
        // The body is optional, but one that is present must be a JSON object.
        if (!body.isEmpty() && !objectBody(body, contentType))
            return badBody;
        if (action == "enable"_L1 || action == "disable"_L1)
            state.enabled[c->channelId] = action == "enable"_L1;
        else
            state.newVideoEnabled[c->channelId] = action.endsWith("/enable"_L1);
        return ok;
    }
    if (root == "requests"_L1 && n == 1) {
        if (!needs("POST"))
            return notAllowed;
        const auto o = objectBody(body, contentType);
        if (!o)
            return badBody;
        const QJsonValue text = o->value(u"channel"_s);
        if (!text.isString() || text.toString().trimmed().isEmpty())
            return error(400, u"'channel' must be non-empty text"_s);
        QString wanted = text.toString().trimmed();
        // Everything before the last @ is dropped, so an address ending in "/@name" reduces to
        // "@name".
        if (const qsizetype at = wanted.lastIndexOf(u'@'); at >= 0)
            wanted = wanted.mid(at);
        QJsonValue resolved;
        QString status = u"pending"_s;
        for (const SampleChannel &c : m_catalogue) {
            // Matches the id, the handle, the handle with @ added, or the name, all
            // case-insensitively; the first catalogue entry that matches wins.
            if (wanted.compare(c.channelId, Qt::CaseInsensitive) == 0
                || wanted.compare(c.handle, Qt::CaseInsensitive) == 0
                || (u"@"_s + wanted).compare(c.handle, Qt::CaseInsensitive) == 0
                || wanted.compare(c.name, Qt::CaseInsensitive) == 0) {
                resolved = QJsonObject{{u"channelId"_s, c.channelId}, {u"name"_s, c.name}, {u"handle"_s, c.handle}};
                status = u"exists"_s;
                break;
            }
        }
        // The request is recorded with the untrimmed value as sent.
        state.requests.append(QJsonObject{{u"channel"_s, text}, {u"status"_s, status}, {u"at"_s, now()}});
        return json(200, QJsonObject{{u"resolved"_s, resolved}, {u"status"_s, status}});
    }
    if (root == "devices"_L1 && n == 1) {
        if (!needs("POST"))
            return notAllowed;
        const auto o = objectBody(body, contentType);
        if (!o)
            return badBody;
        const QJsonValue token = o->value(u"token"_s), platform = o->value(u"platform"_s),
                         isTest = o->value(u"isTest"_s);
        if (!token.isString() || token.toString().isEmpty() || !platform.isString() || !isTest.isBool())
            return error(400, u"A device needs 'token' (text), 'platform' (text) and 'isTest' (boolean)"_s);
        QString tokenId;
        // Registering a token that is already known reuses its id and overwrites its platform and
        // isTest.
        for (auto it = state.devices.cbegin(); it != state.devices.cend(); ++it)
            if (it->token == token.toString())
                tokenId = it.key();
        if (tokenId.isEmpty())
            tokenId = u"dev-"_s + QUuid::createUuid().toString(QUuid::Id128);
        state.devices.insert(tokenId, Device{token.toString(), platform.toString(), isTest.toBool()});
        return json(200, QJsonObject{{u"tokenId"_s, tokenId}});
    }
    if (root == "devices"_L1 && n == 2) {
        if (!needs("DELETE"))
            return notAllowed;
        // remove returns the number of entries removed, so an unknown id gives 404.
        if (!state.devices.remove(seg[1]))
            return error(404, u"Device not found"_s);
        return ok;
    }
    return error(404, u"Not found"_s);
}

// ---- alerts and control ----

void DevBackend::deliver(const QString &uid, QJsonObject event)
{
    UserState &state = user(uid);
    state.alerts.append(event);
    // Trims from the front, so the newest kMaxAlertsPerUser alerts remain.
    while (state.alerts.size() > kMaxAlertsPerUser)
        state.alerts.removeFirst();
}

QJsonObject DevBackend::emitAlert(const QJsonObject &spec)
{
    const QString channelId = spec.value(u"channelId"_s).toString();
    const SampleChannel *c = channel(channelId);
    const QString kind = spec.value(u"kind"_s).toString(u"live"_s);
    // Keeps createdAt strictly increasing: two alerts within the same millisecond get t and t+1,
    // so a since cursor never skips one.
    m_lastAlertMs = std::max(now(), m_lastAlertMs + 1);

    QJsonObject event;
    // The id uses the counter before it is incremented, while the fallback videoId below uses it
    // after, so alert a-5 gets devAlert6.
    event.insert(u"id"_s, u"a-%1"_s.arg(m_nextAlertId++));
    event.insert(u"channelId"_s, channelId);
    event.insert(u"kind"_s, kind);
    event.insert(u"createdAt"_s, m_lastAlertMs);
    event.insert(u"channelName"_s, c ? QJsonValue(c->name) : QJsonValue());
    event.insert(u"channelThumbnailUrl"_s, c ? QJsonValue(c->thumbnailUrl) : QJsonValue());
    QJsonValue videoId = c && !c->liveVideoId.isEmpty() && kind != "newVideo"_L1
                             ? QJsonValue(c->liveVideoId)
                             : QJsonValue(u"devAlert%1"_s.arg(m_nextAlertId));
    QJsonValue title =
        c && !c->liveTitle.isEmpty() && kind != "newVideo"_L1 ? QJsonValue(c->liveTitle) : QJsonValue(u"A new video"_s);
    event.insert(u"videoId"_s, videoId);
    event.insert(u"title"_s, title);
    event.insert(u"scheduledStartTime"_s, kind == "upcoming"_L1 && c && !c->scheduledStartTime.isEmpty()
                                              ? QJsonValue(c->scheduledStartTime)
                                              : QJsonValue());
    event.insert(u"actualStartTime"_s, kind == "live"_L1 ? QJsonValue(isoUtc(m_lastAlertMs)) : QJsonValue());
    event.insert(u"test"_s, false);
    // Fields given in the spec override the defaults built above.
    for (const char *key :
         {"channelName", "channelThumbnailUrl", "videoId", "title", "scheduledStartTime", "actualStartTime", "test"})
        if (spec.contains(QLatin1String(key)))
            event.insert(QLatin1String(key), spec.value(QLatin1String(key)));

    QStringList recipients;
    // An explicit uid receives the alert whatever its toggles are, and deliver creates that user
    // if needed. Otherwise the alert is broadcast to users whose toggle for this channel and kind
    // is on; value() defaults to false.
    if (spec.value(u"uid"_s).isString()) {
        recipients << spec.value(u"uid"_s).toString();
    } else {
        for (auto it = m_users.cbegin(); it != m_users.cend(); ++it) {
            const bool on = kind == "newVideo"_L1 ? it->newVideoEnabled.value(channelId) : it->enabled.value(channelId);
            if (on)
                recipients << it.key();
        }
    }
    for (const QString &uid : recipients)
        deliver(uid, event);
    return QJsonObject{{u"event"_s, event}, {u"recipients"_s, QJsonArray::fromStringList(recipients)}};
}

QJsonObject DevBackend::setLive(const QJsonObject &spec)
{
    SampleChannel *c = channel(spec.value(u"channelId"_s).toString());
    if (!c)
        return QJsonObject{{u"message"_s, u"Channel not found"_s}};
    c->liveStatus = spec.value(u"liveStatus"_s).toString(u"live"_s);
    // The status "none" clears the video id and title unless the spec gives them; a scheduled time
    // is kept only for "upcoming".
    c->liveVideoId = spec.value(u"liveVideoId"_s).toString(c->liveStatus == "none"_L1 ? QString() : c->liveVideoId);
    c->liveTitle = spec.value(u"liveTitle"_s).toString(c->liveStatus == "none"_L1 ? QString() : c->liveTitle);
    c->scheduledStartTime = spec.value(u"scheduledStartTime"_s)
                                .toString(c->liveStatus == "upcoming"_L1 ? c->scheduledStartTime : QString());
    // A channel that is live or upcoming without a video id gets one made from the clock.
    if (c->liveStatus != "none"_L1 && c->liveVideoId.isEmpty())
        c->liveVideoId = u"devLive%1"_s.arg(now());
    // Uses an empty UserState, so the enabled flags in this reply are always false.
    QJsonObject result{{u"channel"_s, channelJson(*c, UserState())}};
    // The alert kind is the new liveStatus; "alert": false suppresses it.
    if (c->liveStatus != "none"_L1 && spec.value(u"alert"_s).toBool(true)) {
        QJsonObject alert;
        alert.insert(u"channelId"_s, c->channelId);
        alert.insert(u"kind"_s, c->liveStatus);
        if (spec.contains(u"uid"_s))
            alert.insert(u"uid"_s, spec.value(u"uid"_s));
        result.insert(u"alert"_s, emitAlert(alert));
    }
    return result;
}

bool DevBackend::setPattern(const QString &channelId, const QJsonObject &pattern)
{
    if (!channel(channelId))
        return false;
    m_patterns.insert(channelId, pattern);
    return true;
}

DevBackend::Reply DevBackend::control(const QString &method, const QString &path, const QUrlQuery &query,
                                      const QByteArray &body)
{
    // The bare path "/_control" leaves this empty, which ends in the unknown-call 404.
    const QString what = path.mid(QStringLiteral("/_control/").size());
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    const QJsonObject spec = doc.isObject() ? doc.object() : QJsonObject();
    // Only POST bodies are rejected when they are not objects; for other methods such a body is
    // ignored, and an empty POST gives an empty spec.
    if (method == "POST"_L1 && !body.isEmpty() && !doc.isObject())
        return error(400, u"Control bodies are JSON objects"_s);
    const Reply ok = json(200, QJsonObject{{u"ok"_s, true}});

    if (what == "health"_L1)
        return json(200, QJsonObject{{u"ok"_s, true}, {u"projectId"_s, m_options.projectId}});
    // Any method other than DELETE reads the log.
    if (what == "log"_L1) {
        if (method == "DELETE"_L1) {
            m_log = QJsonArray();
            return ok;
        }
        return json(200, QJsonObject{{u"calls"_s, m_log}});
    }
    if (what == "reset"_L1 && method == "POST"_L1) {
        reset();
        return ok;
    }
    if (what == "alert"_L1 && method == "POST"_L1) {
        if (!spec.value(u"channelId"_s).isString())
            return error(400, u"'channelId' is required"_s);
        return json(200, emitAlert(spec));
    }
    if (what == "live"_L1 && method == "POST"_L1) {
        const QJsonObject result = setLive(spec);
        return result.contains(u"message"_s) ? json(404, result) : json(200, result);
    }
    // GET and other methods fall through to the unknown-call 404.
    if (what == "pattern"_L1) {
        // POST {channelId, pattern}: serve that object; DELETE: the synthetic ones again.
        if (method == "DELETE"_L1) {
            clearPatterns();
            return ok;
        }
        if (method == "POST"_L1) {
            if (!spec.value(u"channelId"_s).isString() || !spec.value(u"pattern"_s).isObject())
                return error(400, u"'channelId' (text) and 'pattern' (object) are required"_s);
            if (!setPattern(spec.value(u"channelId"_s).toString(), spec.value(u"pattern"_s).toObject()))
                return error(404, u"Channel not found"_s);
            return ok;
        }
    }
    if (what == "fail"_L1) {
        if (method == "DELETE"_L1) {
            clearFaults();
            return ok;
        }
        if (method == "POST"_L1) {
            // Any object is accepted; an empty spec matches every method and path once.
            addFault(spec);
            return ok;
        }
        if (method == "GET"_L1)
            return json(200, QJsonObject{{u"faults"_s, pendingFaults()}});
    }
    if (what == "schedule"_L1 && method == "POST"_L1) {
        // A missing intervalMs counts as 0 and stops the schedule.
        setAlertSchedule(spec.value(u"intervalMs"_s).toInt(0));
        return ok;
    }
    if (what == "token"_L1 && method == "GET"_L1) {
        // An emulator-shaped token for a uid, for tools that call the API by hand.
        const QString uid = query.queryItemValue(u"uid"_s);
        if (uid.isEmpty())
            return error(400, u"'uid' is required"_s);
        return json(200, QJsonObject{{u"token"_s,
                                      QString::fromLatin1(makeEmulatorToken(uid, m_options.projectId, now() / 1000))}});
    }
    if (what == "state"_L1 && method == "GET"_L1) {
        const QString uid = query.queryItemValue(u"uid"_s);
        // Checked with contains first, so the operator[] below does not create a user; a missing
        // uid looks up the empty string.
        if (!m_users.contains(uid))
            return error(404, u"No such user"_s);
        const UserState &s = m_users[uid];
        QJsonObject enabled, newVideo, devices;
        for (auto it = s.enabled.cbegin(); it != s.enabled.cend(); ++it)
            enabled.insert(it.key(), it.value());
        for (auto it = s.newVideoEnabled.cbegin(); it != s.newVideoEnabled.cend(); ++it)
            newVideo.insert(it.key(), it.value());
        for (auto it = s.devices.cbegin(); it != s.devices.cend(); ++it)
            devices.insert(
                it.key(),
                QJsonObject{{u"token"_s, it->token}, {u"platform"_s, it->platform}, {u"isTest"_s, it->isTest}});
        return json(200, QJsonObject{{u"enabled"_s, enabled},
                                     {u"newVideoEnabled"_s, newVideo},
                                     {u"devices"_s, devices},
                                     {u"watched"_s, QJsonArray::fromStringList(s.watched)},
                                     {u"requests"_s, s.requests},
                                     {u"alertCount"_s, s.alerts.size()}});
    }
    return error(404, u"Unknown control call"_s);
}

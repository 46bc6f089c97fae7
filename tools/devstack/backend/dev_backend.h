#pragma once

#include "sample_catalogue.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <functional>

class QTcpSocket;

// The local stand-in for the product's back end: every REST endpoint the application calls,
// per-user state in memory, bearer tokens checked as the Firebase Auth emulator issues them, and
// a control interface under /_control/ for tests (emit alerts, set a channel live, set a channel's
// pattern, inject faults, read the call log, reset). Listens on 127.0.0.1 only.
class DevBackend : public QAbstractHttpServer {
    Q_OBJECT
public:
    struct Options {
        QString projectId = QStringLiteral("demo-vantorel");
        std::function<qint64()> clockMs;  // milliseconds since the epoch; the system clock when empty
    };

    explicit DevBackend(QObject *parent = nullptr);
    explicit DevBackend(Options options, QObject *parent = nullptr);
    ~DevBackend() override;

    // Binds 127.0.0.1:port (0 picks a free one); returns the port, 0 when binding failed.
    quint16 start(quint16 port = 0);
    quint16 port() const { return m_port; }
    QString baseUrl() const;
    const QString &projectId() const { return m_options.projectId; }

    // Emits a "live" alert for the next channel in turn every `intervalMs` (0 stops).
    void setAlertSchedule(int intervalMs);

    // Control operations (also reachable over HTTP under /_control/).
    QJsonObject emitAlert(const QJsonObject &spec);
    QJsonObject setLive(const QJsonObject &spec);
    // The pattern object served for a catalogue channel in place of the synthetic one, as given;
    // false for a channel outside the catalogue. clearPatterns() goes back to the synthetic ones.
    bool setPattern(const QString &channelId, const QJsonObject &pattern);
    void clearPatterns() { m_patterns.clear(); }
    // The next `count` calls (default 1; <= 0 until cleared) matching "method" and "path" (both
    // optional) take the fault. In place of the endpoint's reply: "status", "message", "json",
    // "raw" (with "contentType"), "hugeBytes". How it is delivered: after "delayMs" of silence;
    // "stall": "silent" or "afterHeaders"; "truncate": true (half the body, then the connection
    // drops); "trickleMs": the head at once, then one body byte per trickleMs, the body padded
    // with leading blanks to "trickleBytes" (default 64); "rateBytesPerSecond": the head at once,
    // then the body at that steady rate, padded with leading blanks to "bodyBytes" (up to 64 MiB).
    // "reason" and "headers" change the head.
    // A fault spec may carry a "name"; the call that takes the fault logs it as "faultName".
    void addFault(const QJsonObject &spec);
    void clearFaults();
    // The faults still queued, each spec with its "remaining" count (<= 0: until cleared).
    QJsonArray pendingFaults() const;
    QJsonArray log() const { return m_log; }
    void reset();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        std::optional<QByteArray> reason;  // the standard phrase when none
        QList<QPair<QByteArray, QByteArray>> headers;
    };
    struct Fault {
        QString method;     // "" = any
        QString path;       // "*" = any
        int remaining = 1;  // <= 0: until cleared
        QJsonObject spec;
    };
    struct Device {
        QString token;
        QString platform;
        bool isTest = false;
    };
    struct UserState {
        QHash<QString, bool> enabled;
        QHash<QString, bool> newVideoEnabled;
        QStringList watched;
        QMap<QString, Device> devices;
        QJsonArray requests;
        QList<QJsonObject> alerts;  // oldest first
    };

    qint64 now() const;
    UserState &user(const QString &uid);
    SampleChannel *channel(const QString &id);

    Reply route(const QString &method, const QStringList &segments, const QUrlQuery &query, const QByteArray &body,
                const QByteArray &contentType, const QString &uid);
    Reply control(const QString &method, const QString &path, const QUrlQuery &query, const QByteArray &body);
    QJsonObject channelJson(const SampleChannel &c, const UserState &state) const;
    void deliver(const QString &uid, QJsonObject event);

    std::optional<QJsonObject> takeFault(const QString &method, const QString &path);
    void respondWithFault(QPointer<QTcpSocket> socket, const QJsonObject &fault, const Reply &normal);
    static void write(QPointer<QTcpSocket> socket, const Reply &reply);
    static QByteArray head(const Reply &reply, qint64 contentLength);
    static Reply json(int status, const QJsonValue &value);
    static Reply error(int status, const QString &message);

    Options m_options;
    quint16 m_port = 0;
    QList<SampleChannel> m_catalogue;
    QHash<QString, QJsonObject> m_patterns;  // by channel id
    QHash<QString, UserState> m_users;
    QList<Fault> m_faults;
    QJsonArray m_log;
    qint64 m_lastAlertMs = 0;
    qint64 m_nextAlertId = 1;
    int m_scheduleTurn = 0;
    QTimer m_schedule;
};

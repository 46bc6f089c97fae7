/*
 * Builds toast content from an alert and hands it to the ToastService under an id derived from its
 * channel. When a toast is clicked, it parses the JSON text that the service hands back into an
 * alert for the tap callback. init registers handleResponse as the service's activation hook, so
 * clicks reach the callback only after init; show runs init itself when needed. The JSON is
 * assembled by hand so that member order stays fixed, and handleResponse reads back the same keys
 * that payloadFor and watchArgumentsFor write.
 */
#include "core/notifications/local_notifier.h"

#include "build_settings/build_settings.h"
#include "core/notifications/notification_image.h"
#include "core/notifications/notification_prefs.h"
#include "toast/toast_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// A JSON text value, quoted and escaped.
QString jsonText(const QString &text)
{
    // QJsonDocument does the quoting and escaping: the title Hi becomes ["Hi"], and mid(1, size -
    // 2) keeps "Hi" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// No value is written as the JSON literal null, which optionalText reads back as no value because
// it is not a string.
QString jsonTextOrNull(const std::optional<QString> &text) { return text ? jsonText(*text) : QStringLiteral("null"); }

// Members in the given order (QJsonObject would sort them).
QString jsonObject(const QList<QPair<QString, QString>> &members)
{
    QString out = QStringLiteral("{");
    // Puts a comma before every member but the first; values arrive already as JSON text, so only
    // the keys are quoted here.
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        out += jsonText(members[i].first) + QLatin1Char(':') + members[i].second;
    }
    return out + QLatin1Char('}');
}

// Anything but a JSON string, including null, a number or a missing key, gives no value.
std::optional<QString> optionalText(const QJsonObject &object, const QString &key)
{
    const QJsonValue v = object.value(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}
}  // namespace

LocalNotifier::LocalNotifier(ToastService &toasts, const Observable<bool> &testBuildsEnabled)
    : m_toasts(toasts), m_testBuildsEnabled(testBuildsEnabled)
{
}

quint32 LocalNotifier::hashId(const QString &text)
{
    quint32 h = 0;
    for (const QChar c : text) {
        h += c.unicode();
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    // Keeps the low 30 bits, and a hash of 0 becomes 1. The empty text leaves h at 0 through every
    // step, so it gets id 1.
    h &= 0x3FFFFFFFu;
    return h == 0 ? 1 : h;
}

quint32 LocalNotifier::toastIdFor(const AlertNotification &alert)
{
    // Alerts of one channel share an id, so a newer toast replaces the older one; without a
    // channel id the title decides.
    return hashId(alert.channelId.value_or(alert.title));
}

QString LocalNotifier::payloadFor(const AlertNotification &alert)
{
    return jsonObject({{QStringLiteral("title"), jsonText(alert.title)},
                       {QStringLiteral("body"), jsonText(alert.body)},
                       {QStringLiteral("channelId"), jsonTextOrNull(alert.channelId)},
                       {QStringLiteral("videoId"), jsonTextOrNull(alert.videoId)},
                       {QStringLiteral("kind"), jsonText(alert.kind)}});
}

QString LocalNotifier::watchArgumentsFor(const AlertNotification &alert)
{
    return jsonObject({{QStringLiteral("videoId"), jsonTextOrNull(alert.videoId)},
                       {QStringLiteral("kind"), jsonText(alert.kind)},
                       {QStringLiteral("_action"), jsonText(QStringLiteral("watch"))}});
}

QString LocalNotifier::dismissArguments()
{
    return jsonObject({{QStringLiteral("_action"), jsonText(QStringLiteral("dismiss"))}});
}

QCoro::Task<> LocalNotifier::init()
{
    if (m_initialized)
        co_return;
    const BuildSettings &settings = BuildSettings::instance();
    // The facility's own success flag is not relied on: a facility that is not ready fails show.
    m_toasts.initialize(QStringLiteral("Vantorel"), settings.string(QStringLiteral("toastAppUserModelId")),
                        settings.string(QStringLiteral("toastActivatorGuid")), QString(),
                        [this](const std::optional<QString> &payload, const std::optional<QString> &actionId) {
                            handleResponse(payload, actionId);
                        });
    m_toasts.setDesktopEntry(settings.string(QStringLiteral("desktopEntry")));
    // Set only after both calls return, so a throw while reading the build settings leaves the
    // flag off and the next init or show tries again.
    m_initialized = true;
}

QCoro::Task<> LocalNotifier::show(AlertNotification alert)
{
    // Test alerts are dropped while the flag is off, before any init or thumbnail download.
    if (alert.isTest && !m_testBuildsEnabled.value())
        co_return;
    if (!m_initialized)
        co_await init();
    // Gives no value for a missing id or any failure to get the image; the toast then goes out
    // without a hero image.
    const std::optional<QString> thumbnail = co_await NotificationImage::localThumbPath(alert.videoId);

    ToastContent content;
    content.title = alert.title;
    content.body = alert.body;
    content.launchArguments = payloadFor(alert);
    content.scenario = QStringLiteral("reminder");
    if (thumbnail) {
        content.heroImagePath = *thumbnail;
        content.heroImageAlt = QStringLiteral("Video thumbnail");
    }
    // Watch is offered only when there is a video to open; Dismiss is always added.
    if (alert.videoId)
        content.buttons << ToastButton{QStringLiteral("watch"), QStringLiteral("Watch"), watchArgumentsFor(alert)};
    content.buttons << ToastButton{QStringLiteral("dismiss"), QStringLiteral("Dismiss"), dismissArguments()};
    // Read on every show, so a change to the sound preference applies from the next toast on.
    content.silent = !NotificationPrefs::instance().soundEnabled.value();

    co_await m_toasts.show(toastIdFor(alert), std::move(content));
}

void LocalNotifier::handleResponse(const std::optional<QString> &payload, const std::optional<QString> &actionId)
{
    // Clicks before setTapCallback, and empty payloads, are dropped here.
    if (!payload || payload->isEmpty() || !m_onTap)
        return;
    // The Dismiss button is recognised by its action id here, or by the "_action" member of its
    // arguments below.
    if (actionId && *actionId == QLatin1String("dismiss"))
        return;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(payload->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return;
    const QJsonObject object = doc.object();
    if (object.value(QStringLiteral("_action")).toString() == QLatin1String("dismiss"))
        return;
    // A Watch click carries only videoId and kind, so title and body come out empty and channelId
    // none; a missing kind becomes "live".
    AlertNotification alert;
    alert.title = optionalText(object, QStringLiteral("title")).value_or(QString());
    alert.body = optionalText(object, QStringLiteral("body")).value_or(QString());
    alert.channelId = optionalText(object, QStringLiteral("channelId"));
    alert.videoId = optionalText(object, QStringLiteral("videoId"));
    alert.kind = optionalText(object, QStringLiteral("kind")).value_or(QStringLiteral("live"));
    alert.isTest = false;
    const TapCallback callback = m_onTap;  // the callback may replace itself
    callback(alert);
}

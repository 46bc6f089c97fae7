#pragma once

// Shared by the screen tests: sample data, the build they show, and a window that shows one page
// in the harness.

#include "build_settings/build_settings.h"
#include "core/app_dependencies.h"
#include "features/live/data/alert_event.h"

#include <QCoroTask>

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>
#include <optional>

// The QML modules of both screens and of the harness around them.
Q_IMPORT_QML_PLUGIN(Vantorel_Live_AlertsPlugin)
Q_IMPORT_QML_PLUGIN(Vantorel_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Vantorel_UiPlugin)
Q_IMPORT_QML_PLUGIN(Tarvik_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Tarvik_UpdateCheckerPlugin)
Q_IMPORT_QML_PLUGIN(Vantorel_RoutingPlugin)
Q_IMPORT_QML_PLUGIN(Vantorel_RouterPlugin)

namespace screens_test {

inline const QUrl alertsPage{QStringLiteral("qrc:/qt/qml/Vantorel/Live/Alerts/AlertsHistoryScreen.qml")};
inline const QUrl settingsPage{QStringLiteral("qrc:/qt/qml/Vantorel/Settings/SettingsScreen.qml")};

// Alerts of every kind over several days before `now`, in the order a back end sends them.
inline QList<AlertEvent> sampleAlerts(const QDateTime &now)
{
    // A name or video id left out stays absent (std::nullopt), as in a reply that lacks the key.
    const auto alert = [&now](const QString &channelId, const std::optional<QString> &channelName, const QString &kind,
                              qint64 minutesAgo, const std::optional<QString> &videoId = {}) {
        AlertEvent e;
        e.channelId = channelId;
        e.channelName = channelName;
        e.kind = kind;
        e.createdAt = now.toMSecsSinceEpoch() - minutesAgo * 60'000;
        e.videoId = videoId;
        return e;
    };
    const QString nadia = QStringLiteral("Nadia Plays <b>Live</b>");
    QList<AlertEvent> out;
    AlertEvent a = alert(QStringLiteral("UC_nadia"), nadia, QStringLiteral("live"), 4, QStringLiteral("live_vid_1"));
    a.channelThumbnailUrl = QStringLiteral("https://127.0.0.1:1/avatar/nadia.jpg");
    a.title = QStringLiteral(
        "Speedrun night: every boss, no damage, and a very long title that needs two lines to fit in the card");
    a.actualStartTime = now.addSecs(-5 * 60).toUTC().toString(Qt::ISODate);
    out.append(a);

    AlertEvent b = alert(QStringLiteral("UC_cooking"), QStringLiteral("Kitchen Lab"), QStringLiteral("upcoming"), 95,
                         QStringLiteral("up_vid_2"));
    b.title = QStringLiteral("Sunday bread live");
    b.scheduledStartTime = now.addSecs(3 * 3600).toUTC().toString(Qt::ISODate);
    out.append(b);

    AlertEvent c = alert(QStringLiteral("UC_no_name"), std::nullopt, QStringLiteral("newVideo"), 26 * 60,
                         QStringLiteral("new_vid_3"));
    c.title = QStringLiteral("Ten tips");
    out.append(c);

    out.append(alert(QStringLiteral("UC_digest"), QStringLiteral("Weekly Digest"), QStringLiteral("digest"), 3 * 1440));
    out.append(alert(QStringLiteral("UC_nadia"), nadia, QStringLiteral("live"), 10 * 1440, QStringLiteral("old_vid")));
    out.append(alert(QStringLiteral("UC_cooking"), QStringLiteral("Kitchen Lab"), QStringLiteral("upcoming"), 9));
    return out;
}

// The build settings and the version (1.0.5, build 13) both screens' tests show; the version
// reaches the screens through `dependencies`.
inline void useSampleBuild(AppDependencies &dependencies)
{
    BuildSettings::setInstance(QJsonObject{
        {QStringLiteral("youtubeWatchUrl"), QStringLiteral("https://www.youtube.com")},
        {QStringLiteral("productWatchUrl"), QStringLiteral("https://watch.vantorel.example")},
        {QStringLiteral("youtubeImageUrl"), QStringLiteral("https://127.0.0.1:1")},
        {QStringLiteral("supportEmail"), QStringLiteral("support@vantorel.example")},
    });
    dependencies.setVersionReader([]() -> QCoro::Task<VersionInfo> {
        VersionInfo info;
        info.version = QStringLiteral("1.0.5");
        info.buildNumber = QStringLiteral("13");
        co_return info;
    });
}

// One harness window with a page in it; the page's screen reaches `dependencies` (none: no
// AppDependencies is above it).
struct PageWindow {
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem *root = nullptr;

    explicit PageWindow(AppDependencies *dependencies = nullptr)
    {
        if (dependencies)
            dependencies->installOn(&engine);
    }

    bool open(const QUrl &page, const QString &harnessPath, QString *error)
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine, QUrl::fromLocalFile(harnessPath));
        QObject *object = component.beginCreate(engine.rootContext());
        if (!object) {
            *error = component.errorString();
            return false;
        }
        root = qobject_cast<QQuickItem *>(object);
        window = std::make_unique<QQuickWindow>();
        window->resize(1280, 720);
        root->setParentItem(window->contentItem());
        root->setProperty("page", page);
        component.completeCreate();
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) {
            *error = QStringLiteral("window not exposed");
            return false;
        }
        if (!pageItem()) {
            *error = QStringLiteral("page not loaded: ") + component.errorString();
            return false;
        }
        return true;
    }
    ~PageWindow()
    {
        delete root;
        window.reset();
    }

    QQuickItem *pageItem() const { return root ? root->property("pageItem").value<QQuickItem *>() : nullptr; }

    // Every item of the window by object name, also those that loaders, repeaters and popups made.
    static void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> *out)
    {
        if (item->objectName() == name)
            out->append(item);
        for (QQuickItem *child : item->childItems())
            collect(child, name, out);
    }
    QList<QQuickItem *> allNamed(const QString &name) const
    {
        QList<QQuickItem *> out;
        if (window)
            collect(window->contentItem(), name, &out);
        return out;
    }
    QQuickItem *find(const QString &name) const
    {
        const QList<QQuickItem *> all = allNamed(name);
        return all.isEmpty() ? nullptr : all.first();
    }
    QList<QQuickItem *> visibleNamed(const QString &name) const
    {
        QList<QQuickItem *> out;
        for (QQuickItem *item : allNamed(name)) {
            if (item->isVisible())
                out.append(item);
        }
        return out;
    }
    // Scrolls the item into view (the page's keyboard scroller), then clicks its centre.
    void click(QQuickItem *item) const
    {
        QQuickItem *page = pageItem();
        QObject *scroller = page ? page->findChild<QObject *>(QStringLiteral("keyboardScroller")) : nullptr;
        if (scroller)
            QMetaObject::invokeMethod(scroller, "reveal", Q_ARG(QVariant, QVariant::fromValue(item)));
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
};

}  // namespace screens_test

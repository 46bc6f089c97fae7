#pragma once

// Shared by the screen tests: sample data and a window that shows one page in the harness.

#include "core/app_dependencies.h"
#include "features/live/data/alert_event.h"

#include <QDateTime>
#include <QList>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace screens_test {

inline const QUrl alertsPage{QStringLiteral("qrc:/qt/qml/Vantorel/Live/Alerts/AlertsHistoryScreen.qml")};
inline const QUrl settingsPage{QStringLiteral("qrc:/qt/qml/Vantorel/Settings/SettingsScreen.qml")};

// Alerts of every kind over several days before `now`, in the order a back end sends them.
inline QList<AlertEvent> sampleAlerts(const QDateTime &now)
{
    const auto at = [&now](qint64 minutesAgo) { return now.toMSecsSinceEpoch() - minutesAgo * 60'000; };
    QList<AlertEvent> out;
    AlertEvent a;
    a.channelId = QStringLiteral("UC_nadia");
    a.channelName = QStringLiteral("Nadia Plays <b>Live</b>");
    a.channelThumbnailUrl = QStringLiteral("https://127.0.0.1:1/avatar/nadia.jpg");
    a.kind = QStringLiteral("live");
    a.createdAt = at(4);
    a.videoId = QStringLiteral("live_vid_1");
    a.title = QStringLiteral(
        "Speedrun night: every boss, no damage, and a very long title that needs two lines to fit in the card");
    a.actualStartTime = now.addSecs(-5 * 60).toUTC().toString(Qt::ISODate);
    out.append(a);

    AlertEvent b;
    b.channelId = QStringLiteral("UC_cooking");
    b.channelName = QStringLiteral("Kitchen Lab");
    b.kind = QStringLiteral("upcoming");
    b.createdAt = at(95);
    b.videoId = QStringLiteral("up_vid_2");
    b.title = QStringLiteral("Sunday bread live");
    b.scheduledStartTime = now.addSecs(3 * 3600).toUTC().toString(Qt::ISODate);
    out.append(b);

    AlertEvent c;
    c.channelId = QStringLiteral("UC_no_name");
    c.kind = QStringLiteral("newVideo");
    c.createdAt = at(26 * 60);
    c.videoId = QStringLiteral("new_vid_3");
    c.title = QStringLiteral("Ten tips");
    out.append(c);

    AlertEvent d;
    d.channelId = QStringLiteral("UC_digest");
    d.channelName = QStringLiteral("Weekly Digest");
    d.kind = QStringLiteral("digest");
    d.createdAt = at(3 * 1440);
    out.append(d);

    AlertEvent e;
    e.channelId = QStringLiteral("UC_nadia");
    e.channelName = QStringLiteral("Nadia Plays <b>Live</b>");
    e.kind = QStringLiteral("live");
    e.createdAt = at(10 * 1440);
    e.videoId = QStringLiteral("old_vid");
    out.append(e);

    AlertEvent f;
    f.channelId = QStringLiteral("UC_cooking");
    f.channelName = QStringLiteral("Kitchen Lab");
    f.kind = QStringLiteral("upcoming");
    f.createdAt = at(9);
    out.append(f);
    return out;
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

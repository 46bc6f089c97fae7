#pragma once

// Shared pieces of the screens' tests: the follow controller over the stand-in back end on
// 127.0.0.1 (the whole alert road, support/alert_road.h), the AppDependencies the screens reach it
// through with a test clock and a router whose pushes are only recorded, and the desktop's browser
// that records the addresses it is given.

#include "support/alert_road.h"
#include "support/clocks/test_clock.h"

#include "build_settings/build_settings.h"
#include "core/app_dependencies.h"
#include "features/follows/data/follow_controller.h"
#include "router/router.h"
#include "support/test_desktop.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWindow>
#include <QUrl>

#include <memory>

// The desktop's default browser (TestDesktop): `handlers` of the desktop, and every address the
// recording browser was given since.
class UrlRecorder {
public:
    explicit UrlRecorder(TestDesktop::Handlers handlers = TestDesktop::Handlers::recording)
    {
        TestDesktop::instance().install(handlers);
        TestDesktop::instance().clearRecords();
    }
    QList<QUrl> opened() const
    {
        QList<QUrl> out;
        for (const QString &address : TestDesktop::instance().opened())
            out << QUrl(address, QUrl::StrictMode);
        return out;
    }
};

// The item named `name` under `root` in the visual tree (delegates of views included).
inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

template <typename Owner>
QQuickItem *findItem(const std::unique_ptr<Owner> &root, const QString &name)
{
    return findItem(root.get(), name);
}

// Types `text` into the window's focused item, one key at a time.
inline void typeText(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

inline void useTestWatchPages()
{
    BuildSettings::setInstance(QJsonObject{{"youtubeWatchUrl", "https://yt.example.invalid"},
                                           {"productWatchUrl", "https://watch.example.invalid"}});
}

// The sample catalogue's avatar host is answered in-process with a drawn picture; every other
// address goes to a closed port on 127.0.0.1, so nothing leaves the machine.
class LocalImages : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        QNetworkRequest local = request;
        if (request.url().host() == QLatin1String("images.devstack.invalid"))
            local.setUrl(QUrl(QStringLiteral("data:image/png;base64,")
                              + QString::fromLatin1(picture(request.url().path()).toBase64())));
        else
            local.setUrl(QUrl(QStringLiteral("http://127.0.0.1:9/")));
        return QNetworkAccessManager::createRequest(op, local, data);
    }

private:
    static QByteArray picture(const QString &path)
    {
        QImage image(88, 88, QImage::Format_ARGB32);
        const uint hash = qHash(path);
        image.fill(QColor::fromHsv(int(hash % 360), 140, 200));
        QPainter p(&image);
        p.setPen(Qt::white);
        QFont font;
        font.setPixelSize(40);
        font.setBold(true);
        p.setFont(font);
        const QString name = path.section(u'/', -1).mid(5, 1);
        p.drawText(image.rect(), Qt::AlignCenter, name);
        p.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
};

class LocalImagesFactory : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager *create(QObject *parent) override { return new LocalImages(parent); }
};

struct ScreenFixture {
    AlertRoad road;
    std::unique_ptr<FollowController> follows;
    std::unique_ptr<AppDependencies> dependencies;
    TestClock clock;  // the screens' "now": the back end's start, in the system's zone
    Router router{{{QStringLiteral("/live"), QUrl(QStringLiteral("qrc:/test/live.qml"))},
                   {QStringLiteral("/follows"), QUrl(QStringLiteral("qrc:/test/follows.qml"))},
                   {QStringLiteral("/alerts"), QUrl(QStringLiteral("qrc:/test/alerts.qml"))},
                   {QStringLiteral("/settings"), QUrl(QStringLiteral("qrc:/test/settings.qml"))}},
                  QStringLiteral("/live")};

    explicit ScreenFixture(const QString &name) : road(name)
    {
        if (!road.isReady())
            return;
        follows = std::make_unique<FollowController>(*road.notifications, *road.repository);
        dependencies = std::make_unique<AppDependencies>(road.repository.get(), follows.get(), nullptr, nullptr);
        clock.set(road.now());
        clock.setZone(QTimeZone::systemTimeZone());
        dependencies->setClock(&clock);
        dependencies->setRouter(&router);
        router.start();
    }
    bool isReady() const { return bool(follows); }

    // The back end's calls of a method on paths starting with `path`.
    qsizetype calls(const char *method, const QString &path) const
    {
        return road.calls(QLatin1String(method), path).size();
    }
    QJsonObject lastCall(const char *method, const QString &path) const
    {
        const QJsonArray list = road.calls(QLatin1String(method), path);
        return list.isEmpty() ? QJsonObject() : list.last().toObject();
    }
    void fault(const char *method, const QString &path, QJsonObject spec)
    {
        spec.insert(QStringLiteral("method"), QLatin1String(method));
        spec.insert(QStringLiteral("path"), path);
        road.backend->addFault(spec);
    }
};

// A screen's QML file made with the fixture's dependencies and local images, in a shown window of
// `size`; `item` is null when it could not be made (`error` says why).
struct ShownScreen {
    QQmlEngine engine;
    LocalImagesFactory images;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> item;
    QString error;

    ShownScreen(ScreenFixture &f, const QUrl &url, QSize size)
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.setNetworkAccessManagerFactory(&images);
        f.dependencies->installOn(&engine);
        QQmlComponent component(&engine, url);
        window.resize(size);
        item.reset(qobject_cast<QQuickItem *>(component.create()));
        error = component.errorString();
        if (!item)
            return;
        item->setParentItem(window.contentItem());
        item->setSize(window.size());
        window.show();
        window.requestActivate();
    }
};

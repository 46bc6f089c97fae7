#pragma once

// The bare Qt Quick window of the host's size and place, the floors' window (header only).

#include <QPoint>
#include <QQuickView>
#include <QString>
#include <QUrl>

namespace bench {

inline void setUpBareView(QQuickView &view, const QString &title)
{
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setTitle(title);
    view.setFramePosition(QPoint(10, 10));
    view.resize(1280, 720);
    view.setSource(QUrl(QStringLiteral("qrc:/bench/Bare.qml")));
}

}  // namespace bench

#include "src/frame_tracker.h"

#include "engine/frame_stamp.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>

namespace engine {

FrameTracker::FrameTracker(QQuickView *view, QObject *parent) : QObject(parent), m_view(view)
{
    connect(view, &QQuickView::statusChanged, this, &FrameTracker::checkContent);
    connect(view->contentItem(), &QQuickItem::childrenChanged, this, &FrameTracker::checkContent);
    // frameSwapped comes from the render thread; the queued connection brings it to ours.
    connect(view, &QQuickWindow::frameSwapped, this, &FrameTracker::frameDrawn, Qt::QueuedConnection);
    checkContent();
}

void FrameTracker::setNextFrameCallback(std::function<void()> callback)
{
    m_callback = std::move(callback);
    if (m_callback && m_unclaimedFrame) {
        m_unclaimedFrame = false;
        QTimer::singleShot(0, this, &FrameTracker::frameDrawn);
    }
}

void FrameTracker::forceRedraw()
{
    if (!m_view)
        return;
    if (m_view->isExposed())
        m_view->update();
    else if (m_contentReady)
        queueHiddenFrame();
    // Without content yet, the frame follows when the content arrives.
}

void FrameTracker::checkContent()
{
    if (m_contentReady || !m_view)
        return;
    if (!m_view->rootObject() && m_view->contentItem()->childItems().isEmpty())
        return;
    m_contentReady = true;
    forceRedraw();
}

void FrameTracker::queueHiddenFrame()
{
    if (m_hiddenFrameQueued)
        return;
    m_hiddenFrameQueued = true;
    // Let the work that set the content finish before the frame counts.
    QTimer::singleShot(0, this, [this] {
        m_hiddenFrameQueued = false;
        if (!m_view)
            return;
        if (m_view->isExposed())
            m_view->update();
        else
            frameDrawn();
    });
}

void FrameTracker::frameDrawn()
{
    if (!m_callback) {
        m_unclaimedFrame = true;
        return;
    }
    auto callback = std::exchange(m_callback, {});
    callback();
}

namespace {

bool showsItem(const QQuickView *view, const QString &name)
{
    for (const QQuickItem *item : view->findChildren<QQuickItem *>(name)) {
        if (!item->isVisible() || item->window() != view)
            continue;
        const QVariant count = item->property("count");
        if (!count.isValid() || count.toInt() > 0)
            return true;
    }
    return false;
}

}  // namespace

void recordFirstFramePresented(QQuickView *view)
{
    const QByteArray path = qgetenv("VANTOREL_FIRST_FRAME_FILE");
    if (path.isEmpty())
        return;
    auto written = std::make_shared<std::atomic_bool>(false);
    // Runs on the render thread, right after the swap.
    QObject::connect(view, &QQuickWindow::frameSwapped, [path, written] {
        if (written->exchange(true))
            return;
        engine::writeSteadyClockNow(path);
    });
}

void recordItemFramePresented(QQuickView *view)
{
    const QByteArray path = qgetenv("VANTOREL_ITEM_FRAME_FILE");
    const QString name = qEnvironmentVariable("VANTOREL_ITEM_FRAME_NAME");
    if (path.isEmpty() || name.isEmpty())
        return;
    // 0: not yet on a frame, 1: in the frame being synchronised, 2: written.
    auto state = std::make_shared<std::atomic_int>(0);
    // Before each synchronisation (the GUI thread waits meanwhile), so the frame swapped next is
    // the one that shows the item.
    QObject::connect(
        view, &QQuickWindow::beforeSynchronizing, view,
        [view, name, state] {
            if (state->load() == 0 && showsItem(view, name))
                state->store(1);
        },
        Qt::DirectConnection);
    QObject::connect(
        view, &QQuickWindow::frameSwapped, view,
        [path, state] {
            int shown = 1;
            if (state->compare_exchange_strong(shown, 2))
                engine::writeSteadyClockNow(path);
        },
        Qt::DirectConnection);
}

}  // namespace engine

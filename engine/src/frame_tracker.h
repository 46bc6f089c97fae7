#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QQuickView;

namespace engine {

// Decides when the view has "drawn a frame" and runs the one-shot next-frame callback then.
//
// A hidden window renders nothing, so while the view is not exposed a frame counts as drawn once
// the application has put content into the view (and again on every forced redraw after that);
// while it is exposed, each frame the scene graph swaps counts. A frame that no callback was
// waiting for is remembered, and the next callback installed runs for it.
class FrameTracker : public QObject {
    Q_OBJECT
public:
    explicit FrameTracker(QQuickView *view, QObject *parent = nullptr);

    void setNextFrameCallback(std::function<void()> callback);
    void forceRedraw();

private:
    void checkContent();
    void queueHiddenFrame();
    void frameDrawn();

    QPointer<QQuickView> m_view;
    std::function<void()> m_callback;
    bool m_contentReady = false;
    bool m_unclaimedFrame = false;
    bool m_hiddenFrameQueued = false;
};

// When VANTOREL_FIRST_FRAME_FILE names a file, writes the steady-clock time in nanoseconds into it
// at the first frame the window presents. Used by the start-up benchmark.
void recordFirstFramePresented(QQuickView *view);

// When VANTOREL_ITEM_FRAME_FILE names a file and VANTOREL_ITEM_FRAME_NAME an object name, writes
// the steady-clock time in nanoseconds into the file at the first frame the window presents with
// a visible item of that name on it (one with a `count` property only once the count is above
// zero, e.g. a list with rows). Used by the performance benchmarks.
void recordItemFramePresented(QQuickView *view);

}  // namespace engine

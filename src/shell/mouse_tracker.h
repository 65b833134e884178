#pragma once

#include "feeds/pointer_moves.h"
#include "platform/main_queue.h"
#include "platform/pointer_events.h"

#include <QPointF>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

namespace tw {

class DragProbe;
class Settings;

// The one source of pointer events for the notch: moves, scrolls, clicks and
// drags of usable content, the latter noticed while still far from the notch
// by polling the drag data every 0.05 s while the left button is held.
class MouseTracker : public PointerMoves {
public:
    static constexpr Seconds pollInterval = 0.05;

    MouseTracker(PointerEvents& pointer, DragProbe& drag, Settings& settings, MainQueue& queue);
    ~MouseTracker() override;
    MouseTracker(const MouseTracker&) = delete;
    MouseTracker& operator=(const MouseTracker&) = delete;

    std::function<void(QPointF)> onMove;
    std::function<void(QPointF, double deltaY)> onScroll;
    // The left button went down; `time` is the press's own, as the window
    // under the pointer is told it.
    std::function<void(QPointF, EventTime time)> onClick;
    // Any button but the wheel's went down (the left one too, after `onClick`).
    std::function<void(QPointF, EventTime time)> onPress;
    std::function<void(bool)> onDragStateChange;

    // Further move observers, called after `onMove`.
    void setMoveObserver(const QString& name, MoveObserver observer) override;
    void removeMoveObserver(const QString& name) override;

    void start();
    // Also forgets a drag in progress, so the next start begins idle.
    void stop();
    // A drag reached a notch panel before the poll noticed it.
    void noteDragInProgress();

    // Where the pointer is now, as the window system says.
    QPointF location() const;
    bool isDragging() const { return isDragging_; }
    bool isPolling() const { return dragPollTimer_.isPending(); }
    long pasteboardMarker() const { return pasteboardMarker_; }

    // True when the drag offers at least one type the notch can take.
    static bool pasteboardHasAcceptableContent(const QStringList& types);
    static const QStringList& acceptedTypes();

private:
    void handleMove();
    void handleScroll(double deltaY);
    void handleButtonDown(EventTime time);
    void handleAnyButtonDown(EventTime time);
    void endDrag();
    void startPolling();
    void poll();

    PointerEvents& pointer_;
    DragProbe& drag_;
    Settings& settings_;
    MainQueue& queue_;
    std::map<QString, MoveObserver> moveObservers_;
    bool started_ = false;
    bool isDragging_ = false;
    long pasteboardMarker_ = 0;
    TimerToken dragPollTimer_;
};

} // namespace tw

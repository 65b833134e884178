/*
 * Sorts pointer events into drags out of the view, taps, double taps and hover changes. A press
 * sets the point that beginsDragOut() and tapOn() measure from, so it has to come first. The
 * capture it makes ends in released() or when a drag out begins.
 */
#include "ui/pointer_gesture.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <cmath>
#include <utility>

namespace tw::ui {

namespace {
constexpr double tapSlop = 4;
double distance(QPointF d) { return std::hypot(d.x(), d.y()); }

// As the desktop sets them (Qt reads its settings), Qt's own defaults
// without an application.
double dragDistance() {
    const QStyleHints* hints = qGuiApp ? QGuiApplication::styleHints() : nullptr;
    return hints ? hints->startDragDistance() : 10;
}
Seconds doubleTapInterval() {
    const QStyleHints* hints = qGuiApp ? QGuiApplication::styleHints() : nullptr;
    // Qt counts in milliseconds: 400 becomes 0.4 seconds, where an integer divisor would give 0.
    return (hints ? hints->mouseDoubleClickInterval() : 400) / 1000.0;
}
} // namespace

void PointerGesture::pressed(QPointF point, const QString& target) {
    moved(point);
    pressPoint_ = point;
    draggingOut_ = false;
    captured_ = target;
}

bool PointerGesture::beginsDragOut(QPointF point) {
    // Exactly the drag distance is not enough: with 10, a move by (6, 8) measures 10 and starts
    // nothing.
    if (draggingOut_ || distance(point - pressPoint_) <= dragDistance()) return false;
    draggingOut_ = true;
    // With the capture gone, the release that follows answers an empty identity.
    captured_.clear();
    return true;
}

QString PointerGesture::released(QPointF point) {
    point_ = point;
    return std::exchange(captured_, QString());
}

PointerGesture::Tap PointerGesture::tapOn(const QString& identity, QPointF point, Seconds now, bool draggable) {
    const bool tap = !draggable || distance(point - pressPoint_) <= tapSlop;
    // A second tap soon after the first on the same node is a double tap.
    const bool second = tap && lastTap_ == identity && now - lastTapTime_ <= doubleTapInterval() &&
                        distance(point - lastTapPoint_) <= dragDistance();
    // A double tap clears the memory, so a third quick tap counts as a first one again.
    lastTap_ = second ? QString() : identity;
    lastTapTime_ = now;
    lastTapPoint_ = point;
    return {tap, second};
}

PointerGesture::HoverChange PointerGesture::hover(const QStringList& now) {
    HoverChange change;
    for (const QString& id : hovered_)
        if (!now.contains(id)) change.left << id;
    for (const QString& id : now)
        if (!hovered_.contains(id)) change.entered << id;
    hovered_ = now;
    return change;
}

void PointerGesture::dragStarted(QImage preview, std::function<void(Qt::DropAction)> ended) {
    dragPreview_ = std::move(preview);
    dragEnded_ = std::move(ended);
}

std::function<void(Qt::DropAction)> PointerGesture::dragFinished() {
    dragPreview_ = {};
    // Emptied on the way out, so a second call hands back an empty function.
    return std::exchange(dragEnded_, {});
}

} // namespace tw::ui

#pragma once

#include "platform/main_queue.h"

#include <QImage>
#include <QPointF>
#include <QStringList>

#include <functional>

namespace tw::ui {

// What the pointer is doing over a view: where it is, the node a press
// captured (by identity) and how far it moved since, whether it became a
// drag out of the view, which releases make taps and double taps, and
// which nodes it hovers.
class PointerGesture {
public:
    QPointF point() const { return point_; }
    bool inside() const { return inside_; }
    void moved(QPointF point) {
        point_ = point;
        inside_ = true;
    }
    void left() { inside_ = false; }

    // A press at `point` on `target` (empty: on nothing), which gets the
    // moves until the release.
    void pressed(QPointF point, const QString& target);
    const QString& captured() const { return captured_; }
    QPointF sincePress(QPointF point) const { return point - pressPoint_; }
    // Moved far enough from the press to drag the node out of the view:
    // from here the platform's drag has the pointer. Once a press.
    bool beginsDragOut(QPointF point);
    // The release at `point`: the capture ends; answers what it captured.
    QString released(QPointF point);

    struct Tap {
        bool tap = false;    // a tap, not the end of a drag
        bool second = false; // the second of a double tap
    };
    // A release on the node `identity` (still under the pointer) at `now`;
    // `draggable`: the node follows drags, so a tap is a release near its press.
    Tap tapOn(const QString& identity, QPointF point, Seconds now, bool draggable);

    struct HoverChange {
        QStringList left, entered;
    };
    // The nodes that take hover under the pointer now: those it left and
    // those it entered since the last time.
    HoverChange hover(const QStringList& now);

    // A drag out of the view runs: its preview, and who hears how it ended.
    void dragStarted(QImage preview, std::function<void(Qt::DropAction)> ended);
    const QImage& dragPreview() const { return dragPreview_; }
    // The drag ended: who to tell (nobody when none ran).
    std::function<void(Qt::DropAction)> dragFinished();

private:
    QPointF point_;
    bool inside_ = false;
    QString captured_;
    QPointF pressPoint_;
    bool draggingOut_ = false;
    QString lastTap_;
    Seconds lastTapTime_ = -1;
    QPointF lastTapPoint_;
    QStringList hovered_;
    QImage dragPreview_;
    std::function<void(Qt::DropAction)> dragEnded_;
};

} // namespace tw::ui

#include "ui/view_host.h"

#include "ui/hit_testing.h"

#include <QMimeData>

#include <algorithm>
#include <cmath>

namespace tw::ui {

namespace {
constexpr double tapSlop = 4;
constexpr double dragDistance = 6;
double distance(QPointF d) { return std::hypot(d.x(), d.y()); }
} // namespace

void ViewHost::pointerMoved(QPointF point) {
    flush();
    pointer_ = point;
    pointerInside_ = true;
    if (Element* e = captured_.isEmpty() ? nullptr : find(captured_)) {
        const NodeData& d = e->data();
        if (d.drag && d.drag->changed) d.drag->changed(point, point - pressPoint_);
        if (d.dragSource && !dragging_ && distance(point - pressPoint_) > dragDistance) {
            // The platform's drag takes the pointer from here on.
            dragging_ = true;
            captured_.clear();
            if (QMimeData* data = d.dragSource()) emit dragRequested(data);
        }
    }
    presentation_.setTime(queue_.clock().monotonic());
    updateHover();
}

void ViewHost::pointerPressed(QPointF point) {
    flush();
    pointer_ = point;
    pointerInside_ = true;
    pressPoint_ = point;
    dragging_ = false;
    Element* target = pressTarget(hitPathAt(point));
    captured_ = target ? target->identity : QString();
    // A press in a text field gives it the keyboard; one elsewhere takes it away.
    const QString field = target && target->kind() == NodeKind::textField ? target->identity : QString();
    if (field != focusedField_) {
        focusedField_ = field;
        setNeedsRebuild();
    }
    if (target && target->data().drag && target->data().drag->began) target->data().drag->began(point);
}

void ViewHost::pointerReleased(QPointF point) {
    flush();
    pointer_ = point;
    const QString id = std::exchange(captured_, QString());
    Element* e = id.isEmpty() ? nullptr : find(id);
    if (!e) return;
    const NodeData& d = e->data();
    const QPointF moved = point - pressPoint_;
    if (d.drag && d.drag->ended) d.drag->ended(point, moved);
    bool inside = false;
    for (Element* x : hitPathAt(point)) inside = inside || x->identity == id;
    if (!inside) return;
    if (d.buttonAction) {
        if (d.buttonEnabled) d.buttonAction();
    } else if (d.onTap && (!d.drag || distance(moved) <= tapSlop)) {
        d.onTap();
    }
}

void ViewHost::pointerLeft() {
    pointerInside_ = false;
    updateHover();
}

QString ViewHost::toolTipAt(QPointF point) {
    for (Element* e : hitPathAt(point))
        if (!e->data().toolTip.isEmpty()) return e->data().toolTip;
    return {};
}

void ViewHost::pointerScrolled(QPointF point, QPointF delta) {
    for (Element* e : hitPathAt(point)) {
        if (e->kind() != NodeKind::scroll) continue;
        const bool h = e->data().scrollsHorizontally;
        // A vertical wheel also moves a horizontal row.
        const double step = h ? (delta.x() != 0 ? delta.x() : delta.y()) : delta.y();
        if (step == 0 || e->scrollExtent <= 0) continue;
        const double offset = std::clamp(e->scrollOffset - step, 0.0, e->scrollExtent);
        if (offset == e->scrollOffset) continue;
        scrollOffsets_.insert(e->identity, offset);
        rebuild();
        return;
    }
}

std::vector<MenuItem> ViewHost::contextMenuAt(QPointF point) {
    for (Element* e : hitPathAt(point))
        if (!e->data().contextMenu.empty()) return e->data().contextMenu;
    return {};
}

bool ViewHost::keyPressed(int key, const QString& text) {
    flush();
    Element* field = focusedField_.isEmpty() ? nullptr : find(focusedField_);
    if (!field) return false;
    const NodeData& d = field->data();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (d.onSubmit) d.onSubmit();
        return true;
    case Qt::Key_Escape:
        focusedField_.clear();
        setNeedsRebuild();
        return true;
    case Qt::Key_Backspace:
        if (!d.text.isEmpty() && d.onTextChange) {
            QString shorter = d.text;
            shorter.chop(shorter.size() > 1 && shorter.at(shorter.size() - 1).isLowSurrogate() ? 2 : 1);
            d.onTextChange(shorter);
        }
        return true;
    default:
        break;
    }
    QString typed;
    for (const QChar c : text)
        if (c.isPrint() || c.isSurrogate()) typed += c;
    if (typed.isEmpty()) return false;
    if (d.onTextChange) d.onTextChange(d.text + typed);
    return true;
}

} // namespace tw::ui

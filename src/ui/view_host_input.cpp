/*
 * Turns pointer, wheel, key and input method events into calls on the handlers of the elements
 * they concern, and into edits of the focused text field. Press, move, release and key events
 * flush first, so that lookups meet the tree as it now stands, then open a HandlerScope. A press
 * is remembered in pointer_ by identity, and later moves and the release look that element up
 * again. Typed text goes through editor_ to applyEdit, which reports it to the node's handlers;
 * with no field being edited, keys go to keyboard navigation.
 */
#include "ui/view_host.h"

#include "ui/hit_testing.h"

#include <QMimeData>

#include <algorithm>

namespace tw::ui {

// Every handler below runs inside a HandlerScope on a node handle of its
// own: rebuilds it asks for wait until the event is handled, and nothing of
// the tree is read after it returned.

void ViewHost::pointerMoved(QPointF point) {
    flush();
    HandlerScope scope(*this);
    pointer_.moved(point);
    if (Element* e = pointer_.captured().isEmpty() ? nullptr : find(pointer_.captured())) {
        const Node node = e->node;
        const NodeData& d = node.data();
        if (node.kind() == NodeKind::textField && e->identity == editor_.field()) {
            // Pressed and moved: selects from the press to the pointer.
            if (editor_.dragTo(editor_.caretAt(*e, point, *measurer_))) setNeedsRebuild();
        }
        if (d.handlers().drag && d.handlers().drag->changed) {
            d.handlers().drag->changed(point, pointer_.sincePress(point));
            if (!scope.alive()) return;
        }
        // Having dragSource is not enough: the pointer must also have done what beginsDragOut asks
        // before the drag leaves the view.
        if (d.handlers().dragSource && pointer_.beginsDragOut(point)) {
            startDrag(node);
            if (!scope.alive()) return;
        }
    }
    // Hover is worked out against the present time, not the time of the last frame.
    presentation_.setTime(queue_.clock().monotonic());
    updateHover();
}

void ViewHost::pointerPressed(QPointF point, Qt::KeyboardModifiers modifiers) {
    flush();
    HandlerScope scope(*this);
    Element* target = pressTarget(hitPathAt(point));
    // Kept as an identity, not a pointer: a rebuild between press and release may replace the
    // element.
    pointer_.pressed(point, target ? target->identity : QString());
    // The pointer took over from the keyboard: its ring goes (the focus stays).
    if (focus_.hideRing()) repaintFocusRing();
    // A press in a text field gives it the keyboard; one elsewhere takes it away.
    const QString field = target && target->kind() == NodeKind::textField ? target->identity : QString();
    if (target && field == target->identity) {
        // Shift extends the selection only when this field already had the keyboard, so the
        // comparison has to come before setFocusedField changes editor_.field().
        editor_.press(editor_.caretAt(*target, point, *measurer_),
                      (modifiers & Qt::ShiftModifier) && field == editor_.field());
        setNeedsRebuild();
    }
    if (field != editor_.field()) setFocusedField(field);
    if (!target) return;
    const Node node = target->node;
    if (const auto& drag = node.data().handlers().drag; drag && drag->began) drag->began(point);
}

void ViewHost::pointerReleased(QPointF point) {
    flush();
    HandlerScope scope(*this);
    const QString id = pointer_.released(point);
    Element* e = id.isEmpty() ? nullptr : find(id);
    if (!e) return;
    const Node node = e->node;
    const NodeData& d = node.data();
    // A drag ends wherever the pointer is let go, so this comes before the test for a release
    // inside the element.
    if (d.handlers().drag && d.handlers().drag->ended) {
        d.handlers().drag->ended(point, pointer_.sincePress(point));
        if (!scope.alive()) return;
    }
    // The pressed element must still be under the pointer; sliding off it before letting go
    // cancels the click.
    bool inside = false;
    for (Element* x : hitPathAt(point)) inside = inside || x->identity == id;
    if (!inside) return;
    const PointerGesture::Tap tap = pointer_.tapOn(id, point, queue_.clock().monotonic(), bool(d.handlers().drag));
    // A button acts on a release inside it even when tapOn reports no tap. A disabled one still
    // takes the click, so its onTap is not tried instead.
    if (d.handlers().buttonAction) {
        if (d.handlers().buttonEnabled) d.handlers().buttonAction();
    } else if (d.handlers().onTap && tap.tap) {
        d.handlers().onTap();
        if (!scope.alive()) return;
    }
    // The second tap of a pair has already run onTap above; onDoubleTap comes in addition to it,
    // not in its place.
    if (tap.second && d.handlers().onDoubleTap) d.handlers().onDoubleTap();
}

// Does what a click would do without a pointer, for the keyboard among others. Returns true only
// when a handler was called, so a disabled button or an element on its way out gives false.
bool ViewHost::activate(const QString& identity) {
    flush();
    Element* e = identity.isEmpty() ? nullptr : find(identity);
    if (!e || e->exiting) return false;
    // A control declared around what acts on a click acts through it.
    if (!e->data().handlers().buttonAction && !e->data().handlers().onTap) {
        Element* inner = nullptr;
        e->forEach([&](Element& x) {
            if (!inner && !x.exiting && (x.data().handlers().buttonAction || x.data().handlers().onTap)) inner = &x;
        });
        if (inner) e = inner;
    }
    HandlerScope scope(*this);
    const Node node = e->node;
    const Handlers& h = node.data().handlers();
    if (h.buttonAction) {
        if (!h.buttonEnabled) return false;
        h.buttonAction();
        return true;
    }
    if (!h.onTap) return false;
    h.onTap();
    return true;
}

void ViewHost::pointerLeft() {
    HandlerScope scope(*this);
    pointer_.left();
    updateHover();
}

QString ViewHost::toolTipAt(QPointF point) {
    for (Element* e : hitPathAt(point))
        if (!e->data().toolTip.isEmpty()) return e->data().toolTip;
    return {};
}

void ViewHost::pointerScrolled(QPointF point, QPointF delta) {
    HandlerScope scope(*this);
    for (Element* e : hitPathAt(point)) {
        // Scroll views that have nothing to scroll, or are already at the end in this direction,
        // are passed over, so the next one on the path gets the wheel.
        if (e->kind() != NodeKind::scroll) continue;
        const bool h = e->data().scrollsHorizontally();
        // A vertical wheel also moves a horizontal row.
        const double step = h ? (delta.x() != 0 ? delta.x() : delta.y()) : delta.y();
        if (step == 0 || e->scrollExtent <= 0) continue;
        // A positive step moves back towards the start: offset 30 with step 50 gives -20, held at
        // 0.
        const double offset = std::clamp(e->scrollOffset - step, 0.0, e->scrollExtent);
        if (offset == e->scrollOffset) continue;
        scrollOffsets_.insert(e->identity, offset);
        rebuild();
        return;
    }
}

std::vector<MenuItem> ViewHost::contextMenuAt(QPointF point) {
    for (Element* e : hitPathAt(point))
        if (!e->data().handlers().contextMenu.empty()) return e->data().handlers().contextMenu;
    return {};
}

// The menu may come from an ancestor, but the frame is that of the focused control itself, with
// its transforms applied. The frame is left untouched when no menu is found.
std::vector<MenuItem> ViewHost::focusedControlMenu(QRectF* frame) const {
    const Element* control = index_.value(focus_.control());
    for (const Element* e = control; e; e = e->parent) {
        if (e->data().handlers().contextMenu.empty()) continue;
        if (frame) *frame = presentation_.accumulated(*control).mapRect(presentation_.frame(*control));
        return e->data().handlers().contextMenu;
    }
    return {};
}

void ViewHost::focusField(const QString& tag) {
    for (Element* e : index_) {
        // An empty tag matches no field; it falls through to the end, where the field being edited
        // loses the keyboard.
        if (e->kind() != NodeKind::textField || e->data().tag != tag || tag.isEmpty()) continue;
        editor_.placeCaret(int(e->data().text().size()));
        setFocusedField(e->identity);
        return;
    }
    // Not built yet: the field takes the keyboard when it is.
    editor_.awaitTag(tag);
    if (tag.isEmpty()) setFocusedField({});
    else setNeedsRebuild();
}

void ViewHost::setFocusedField(const QString& identity) {
    // Stops repeated calls from announcing a focus change that did not happen.
    if (identity == editor_.field()) return;
    const QString before = editor_.focus(identity);
    setNeedsRebuild();
    HandlerScope scope(*this);
    // The field edited is the control the keyboard is on; letting go of it
    // leaves the focus there.
    if (!identity.isEmpty()) {
        setFocusedControl(identity, false);
        if (!scope.alive()) return;
    }
    // Only going from no field to some field, or back, concerns the window's keyboard focus;
    // moving from one field to another does not emit this.
    if (before.isEmpty() != identity.isEmpty()) {
        emit keyboardFocusWanted(!identity.isEmpty());
        if (!scope.alive()) return;
    }
    // The field that loses the keyboard hears of it before the one that gains it. Each is looked
    // up by identity just before its call, and one that is no longer in the tree is skipped.
    for (const auto& [id, gained] : {std::pair{before, false}, std::pair{identity, true}}) {
        Element* e = id.isEmpty() ? nullptr : find(id);
        if (!e || !e->data().onFocusChange()) continue;
        const Node node = e->node;
        node.data().onFocusChange()(gained);
        if (!scope.alive()) return;
    }
}

// Carries out what the editor made of a key or input method event. The new text is only reported,
// and only when it differs from the node's own; the node is not written to here.
bool ViewHost::applyEdit(const Node& field, const FieldEditor::Edit& edit) {
    if (edit.shown) setNeedsRebuild();
    const NodeData& d = field.data();
    if (edit.submitted && d.onSubmit()) d.onSubmit()();
    if (edit.left) setFocusedField({});
    if (edit.text && *edit.text != d.text() && d.onTextChange()) d.onTextChange()(*edit.text);
    return edit.taken;
}

bool ViewHost::keyPressed(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    flush();
    Element* e = editor_.editing() ? find(editor_.field()) : nullptr;
    if (!e) return navigationKeyPressed(key, modifiers);
    HandlerScope scope(*this);
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        // Tabbing out of a field leaves it.
        navigationKeyPressed(key, modifiers);
        if (scope.alive()) setFocusedField({});
        return true;
    }
    const Node field = e->node;
    return applyEdit(field, editor_.key(field.data().text(), key, modifiers, text));
}

bool ViewHost::inputMethod(const QString& commit, const QString& preedit, int replaceFrom, int replaceLength) {
    flush();
    Element* e = editor_.editing() ? find(editor_.field()) : nullptr;
    if (!e) return false;
    HandlerScope scope(*this);
    const Node field = e->node;
    return applyEdit(field, editor_.inputMethod(field.data().text(), commit, preedit, replaceFrom, replaceLength));
}

QVariant ViewHost::inputMethodQuery(Qt::InputMethodQuery query) const {
    return editor_.query(query, editor_.editing() ? index_.value(editor_.field()) : nullptr, *measurer_);
}

void ViewHost::startDrag(const Node& node) {
    const Handlers& h = node.data().handlers();
    QMimeData* data = h.dragSource ? h.dragSource() : nullptr;
    if (!data) return;
    // Stored before the signal: a directly connected slot runs inside the emit and may finish the
    // drag there, and finishDrag needs the ended handler by then.
    pointer_.dragStarted(h.dragPreview, h.onDragEnded);
    emit dragRequested(data);
}

void ViewHost::finishDrag(Qt::DropAction action) {
    const auto ended = pointer_.dragFinished();
    if (!ended) return;
    HandlerScope scope(*this);
    ended(action);
}

} // namespace tw::ui

/*
 * Decides which controls the keyboard can reach, moves the focus among them and draws the ring
 * around the focused one. The focus is held as an identity in focusedControl_, so it outlives the
 * elements of any one tree; followFocusAcross finds it a new home when its control has gone. Moves
 * go through setFocusedControl, which scrolls the control into view, repaints the ring and
 * announces the change. ringShown_ is kept apart from the focus, and ringDrawn_ remembers the area
 * last asked to be painted, so the old ring can be erased.
 */
#include "ui/view_host.h"

#include "ui/focus_ring.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tw::ui {

namespace {

bool roleActs(AccessibleRole role) {
    switch (role) {
    case AccessibleRole::button:
    case AccessibleRole::pageTab:
    case AccessibleRole::slider:
    case AccessibleRole::toggle:
    case AccessibleRole::listItem:
    case AccessibleRole::textField:
        return true;
    case AccessibleRole::none:
    case AccessibleRole::staticText:
        break;
    }
    return false;
}

// An element declared with the role none counts as undeclared, so it can still be focused for its
// tap or button handler.
bool declared(const Element& e) {
    return e.data().accessibility && e.data().accessibility->role != AccessibleRole::none;
}

bool isPageTab(const Element* e) {
    return e && e->data().accessibility && e->data().accessibility->role == AccessibleRole::pageTab;
}

// Each edge may differ by up to 1: left edges at 10 and 10.8 match, at 10 and 11.5 they do not.
bool sameFrame(const QRectF& a, const QRectF& b) {
    constexpr double slack = 1;
    return std::abs(a.left() - b.left()) <= slack && std::abs(a.top() - b.top()) <= slack &&
           std::abs(a.right() - b.right()) <= slack && std::abs(a.bottom() - b.bottom()) <= slack;
}

// The part of a control that gives it its shape: a clip or a drawn shape
// covering the whole control, a few levels down at most.
const Element* shapedPart(const Element& e, const QRectF& frame, int depth = 0) {
    const auto& d = e.data();
    if (e.kind() == NodeKind::effect && d.clip() && sameFrame(e.frame, frame)) return &e;
    if (e.kind() == NodeKind::shape && (d.fill() || d.stroke()) && sameFrame(e.frame, frame)) return &e;
    // The control itself is depth 0, so the search looks at most four levels below it.
    if (depth >= 4) return nullptr;
    for (const auto& c : e.children)
        if (const Element* found = c->exiting ? nullptr : shapedPart(*c, frame, depth + 1)) return found;
    return nullptr;
}

} // namespace

std::vector<Element*> ViewHost::focusableControls() const {
    std::vector<Element*> out;
    if (!root_) return out;
    // In reading order; what cannot be hit (leaving, hidden, not hit-tested)
    // cannot be focused, nor can a disabled button. An undeclared tap that
    // holds other controls (a whole panel that opens on a click) is no
    // control of its own: the ones inside it are.
    std::function<void(Element&)> walk = [&](Element& e) {
        const auto& d = e.data();
        // Returning here drops everything inside the element as well, not just the element.
        if (e.exiting || !d.hitTesting || (e.kind() == NodeKind::effect && d.opacity() <= 0.001)) return;
        const bool enabled = !d.handlers().buttonAction || d.handlers().buttonEnabled;
        if (declared(e)) {
            // A declared control is listed ahead of the controls inside it, and does not suppress
            // them. A disabled one is left out, but its children are still walked.
            if (roleActs(d.accessibility->role) && enabled) out.push_back(&e);
            for (auto& c : e.children) walk(*c);
            return;
        }
        const size_t at = out.size();
        for (auto& c : e.children) walk(*c);
        const bool acts = d.handlers().buttonAction || d.handlers().onTap || e.kind() == NodeKind::textField;
        // An unchanged size means nothing inside was focusable. A tappable panel with two buttons
        // takes the list from 3 to 5 and is left out; with only text inside, the list stays at 3
        // and the panel is added.
        if (acts && enabled && out.size() == at) out.insert(out.begin() + std::ptrdiff_t(at), &e);
    };
    walk(*root_);
    return out;
}

// Focus set by the keyboard also turns the ring on and scrolls to the control; otherwise
// ringShown_ stays as it was. The ring is repainted even for the same control, since it may only
// now have become visible.
void ViewHost::setFocusedControl(const QString& identity, bool fromKeyboard) {
    if (fromKeyboard) ringShown_ = true;
    const bool changed = identity != focusedControl_;
    focusedControl_ = identity;
    if (fromKeyboard) revealFocusedControl();
    repaintFocusRing();
    if (changed) emit focusedControlChanged(identity);
}

void ViewHost::revealFocusedControl() {
    Element* e = index_.value(focusedControl_);
    Element* view = e ? e->parent : nullptr;
    while (view && view->kind() != NodeKind::scroll) view = view->parent;
    if (!view) return;
    const bool h = view->data().scrollsHorizontally();
    // Measured from the visible edge of the nearest scroll view, so a negative start means the
    // control begins before what is shown.
    const double start = h ? e->frame.left() - view->frame.left() : e->frame.top() - view->frame.top();
    const double length = h ? e->frame.width() : e->frame.height();
    const double room = h ? view->frame.width() : view->frame.height();
    // Only as far as it takes to show the whole control (its start, when it
    // is larger than the view).
    double offset = view->scrollOffset;
    if (start < 0) offset += start;
    else if (start + length > room) offset += std::min(start, start + length - room);
    offset = std::clamp(offset, 0.0, view->scrollExtent);
    if (offset == view->scrollOffset) return;
    scrollOffsets_.insert(view->identity, offset);
    rebuild();
}

// Keeps the current focus if it can still be focused; otherwise starts on the selected page tab,
// or failing that on the first control in reading order.
void ViewHost::beginKeyboardNavigation() {
    flush();
    HandlerScope scope(*this);
    navigating_ = true;
    const auto controls = focusableControls();
    if (const Element* kept = index_.value(focusedControl_);
        kept && std::find(controls.begin(), controls.end(), kept) != controls.end()) {
        setFocusedControl(focusedControl_, true);
        return;
    }
    const Element* first = controls.empty() ? nullptr : controls.front();
    for (const Element* c : controls) {
        if (isPageTab(c) && c->data().accessibility->selected) {
            first = c;
            break;
        }
    }
    setFocusedControl(first ? first->identity : QString(), true);
}

void ViewHost::endKeyboardNavigation() {
    navigating_ = false;
    // Cleared before setFocusedControl, whose repaint then finds no ring to show and erases the
    // drawn one.
    ringShown_ = false;
    setFocusedControl({}, false);
}

void ViewHost::moveFocus(int step) {
    const auto controls = focusableControls();
    if (controls.empty()) {
        setFocusedControl({}, true);
        return;
    }
    const int n = int(controls.size());
    const auto it = std::find_if(controls.begin(), controls.end(),
                                 [&](const Element* e) { return e->identity == focusedControl_; });
    const int at = it == controls.end() ? -1 : int(it - controls.begin());
    // Without a current control, forward starts at the first and backward at the last. Adding n
    // makes up for % keeping the sign: from 0 with step -1 and n = 5, -1 becomes 4.
    const int next = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
    setFocusedControl(controls[size_t(next)]->identity, true);
}

void ViewHost::moveAmongPageTabs(int step) {
    std::vector<Element*> tabs;
    for (Element* e : focusableControls())
        if (isPageTab(e)) tabs.push_back(e);
    const auto it =
        std::find_if(tabs.begin(), tabs.end(), [&](const Element* e) { return e->identity == focusedControl_; });
    // The arrows move only from one tab to another; they do not bring the focus into the tabs from
    // elsewhere.
    if (it == tabs.end()) return;
    const int n = int(tabs.size());
    const int next = ((int(it - tabs.begin()) + step) % n + n) % n;
    setFocusedControl(tabs[size_t(next)]->identity, true);
}

bool ViewHost::navigationKeyPressed(int key, Qt::KeyboardModifiers modifiers) {
    // Shortcuts with Ctrl, Alt or Meta belong to someone else.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    HandlerScope scope(*this);
    switch (key) {
    case Qt::Key_Tab:
        moveFocus(modifiers & Qt::ShiftModifier ? -1 : 1);
        return true;
    case Qt::Key_Backtab:
        moveFocus(-1);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        if (!isPageTab(index_.value(focusedControl_))) return false;
        moveAmongPageTabs(key == Qt::Key_Left ? -1 : 1);
        return true;
    }
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        Element* e = index_.value(focusedControl_);
        if (!e) return false;
        // Set here because setFocusedField passes the focus on as not from the keyboard, which
        // would not turn the ring on.
        ringShown_ = true;
        if (e->kind() == NodeKind::textField) {
            const int end = int(e->data().text().size());
            edit_ = {end, end, {}};
            setFocusedField(e->identity);
            return true;
        }
        // The key counts as used even when activate finds nothing to run.
        activate(focusedControl_);
        return true;
    }
    // While a field is being edited, keyPressed gives Escape to the editor, so it does not get
    // here.
    case Qt::Key_Escape:
        emit closeRequested();
        return true;
    default:
        return false;
    }
}

// Takes the focusable identities from before the rebuild, in order. With A, B, C, D before, the
// focus on B and only A and D left, D takes it; if only A is left, A does. A focus missing from
// the old list ends up empty.
void ViewHost::followFocusAcross(const QStringList& before) {
    if (focusedControl_.isEmpty()) return;
    QSet<QString> now;
    for (const Element* e : focusableControls()) now.insert(e->identity);
    if (now.contains(focusedControl_)) return;
    // Gone (or no longer focusable): the next control after it takes the
    // focus, or else the one before it.
    const int at = int(before.indexOf(focusedControl_));
    QString next;
    for (int i = at + 1; at >= 0 && i < before.size() && next.isEmpty(); ++i)
        if (now.contains(before[i])) next = before[i];
    for (int i = at - 1; i >= 0 && next.isEmpty(); --i)
        if (now.contains(before[i])) next = before[i];
    focusedControl_ = next;
    // The ring follows with the announcement of this rebuild.
    emit focusedControlChanged(next);
}

// Gives an empty path when no ring is to be shown, and then leaves clip unset.
QPainterPath ViewHost::focusRingOutline(const Transforms* transforms, QRectF* clip) const {
    const Element* e = showsFocusRing() ? index_.value(focusedControl_) : nullptr;
    if (!e) return {};
    const QTransform t = transformOf(*e, transforms);
    const QRectF frame = t.mapRect(presentation_.frame(*e));
    if (frame.isEmpty()) return {};
    // A control scrolled partly out of view shows its ring where it shows;
    // one that shows whole, to a scroll view's very edge, shows all of it.
    constexpr double ringOutside = FocusRing::gap + FocusRing::width + 1;
    QRectF seen(QPointF(), size_);
    for (const Element* x = e->parent; x; x = x->parent)
        if (x->kind() == NodeKind::scroll)
            seen &= transformOf(*x, transforms)
                        .mapRect(presentation_.frame(*x))
                        .adjusted(-ringOutside, -ringOutside, ringOutside, ringOutside);
    if (clip) *clip = seen;
    const Element* part = shapedPart(*e, e->frame);
    if (!part) return FocusRing::outline(frame);
    const auto& d = part->data();
    const bool clips = part->kind() == NodeKind::effect;
    const ShapeSpec& shape = clips ? *d.clip() : d.shape();
    // The presented parameters, not the declared ones, so the ring keeps to a shape that is still
    // animating.
    const auto params = presentation_.value(part->identity, clips ? Animated::clip : Animated::shape,
                                            shape.params);
    return FocusRing::outline(transformOf(*part, transforms).mapRect(presentation_.frame(*part)), &shape, params);
}

QRectF ViewHost::focusRingArea(const Transforms* transforms) const {
    QRectF clip;
    const QPainterPath outline = focusRingOutline(transforms, &clip);
    return outline.isEmpty() ? QRectF() : FocusRing::reach(outline) & clip;
}

void ViewHost::paintFocusRing(QPainter& painter) const {
    QRectF clip;
    const QPainterPath outline = focusRingOutline(nullptr, &clip);
    if (outline.isEmpty() || clip.isEmpty()) return;
    painter.save();
    // Intersecting keeps whatever clip the painter already had.
    painter.setClipRect(clip, Qt::IntersectClip);
    FocusRing::paint(painter, outline);
    painter.restore();
}

void ViewHost::repaintFocusRing() {
    const QRectF now = focusRingArea();
    if (now == ringDrawn_) return;
    // Covers both the old and the new ring: when the ring goes, now is empty and the area last
    // drawn is what gets erased.
    const QRectF damage = now | ringDrawn_;
    ringDrawn_ = now;
    if (!damage.isEmpty()) emit needsDisplayIn(damage);
}

} // namespace tw::ui

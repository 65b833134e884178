/*
 * Keeps track of the control that has the keyboard focus, by its identity, and works out the ring
 * around it. controls() lists what can be focused; the navigation and stepping methods choose from
 * such a list and return an identity without storing it, while moveTo() and follow() change the
 * stored one. The ring is found afresh from that identity through the index on each call, with
 * frames and shape values taken from the Presentation. ringMovedTo() remembers the area last
 * reported to it, so that a change covers the old and the new place.
 */
#include "ui/control_focus.h"

#include "ui/focus_ring.h"

#include <QPainter>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>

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

// A role declared as none counts as undeclared, so controls() judges such an element by its
// handlers instead.
bool declared(const Element& e) {
    return e.data().accessibility && e.data().accessibility->role != AccessibleRole::none;
}

bool sameFrame(const QRectF& a, const QRectF& b) {
    constexpr double slack = 1;
    return std::abs(a.left() - b.left()) <= slack && std::abs(a.top() - b.top()) <= slack &&
           std::abs(a.right() - b.right()) <= slack && std::abs(a.bottom() - b.bottom()) <= slack;
}

// The part of a control that gives it its shape: a clip or a drawn shape
// covering the whole control, a few levels down at most.
const Element* shapedPart(const Element& e, const QRectF& frame, int depth = 0) {
    // Preorder, so an outer clip wins over a shape inside it. Depth 0 is the control itself, and
    // the search ends four levels below.
    const auto& d = e.data();
    if (e.kind() == NodeKind::effect && d.clip() && sameFrame(e.frame, frame)) return &e;
    if (e.kind() == NodeKind::shape && (d.fill() || d.stroke()) && sameFrame(e.frame, frame)) return &e;
    if (depth >= 4) return nullptr;
    for (const auto& c : e.children)
        if (const Element* found = c->exiting ? nullptr : shapedPart(*c, frame, depth + 1)) return found;
    return nullptr;
}

} // namespace

// Accepts null, which is no page tab.
bool ControlFocus::isPageTab(const Element* e) {
    return e && e->data().accessibility && e->data().accessibility->role == AccessibleRole::pageTab;
}

std::vector<Element*> ControlFocus::controls(Element* root) {
    std::vector<Element*> out;
    if (!root) return out;
    // In reading order; what cannot be hit (leaving, hidden, not hit-tested)
    // cannot be focused, nor can a disabled button. An undeclared tap that
    // holds other controls (a whole panel that opens on a click) is no
    // control of its own: the ones inside it are.
    std::function<void(Element&)> walk = [&](Element& e) {
        const auto& d = e.data();
        // Returning here leaves out the whole subtree, not just this element.
        if (e.exiting || !d.hitTesting || (e.kind() == NodeKind::effect && d.opacity() <= 0.001)) return;
        const bool enabled = !d.handlers().buttonAction || d.handlers().buttonEnabled;
        if (declared(e)) {
            // A declared control comes before the controls inside it, which are listed too. When
            // it is disabled, only it is left out.
            if (roleActs(d.accessibility->role) && enabled) out.push_back(&e);
            for (auto& c : e.children) walk(*c);
            return;
        }
        // The size before the children tells whether they added anything. With 2 controls listed,
        // a tappable panel holding a button leaves 3 after its children and is skipped; with no
        // control inside, the size is still 2 and the panel becomes the third.
        const size_t at = out.size();
        for (auto& c : e.children) walk(*c);
        const bool acts = d.handlers().buttonAction || d.handlers().onTap || e.kind() == NodeKind::textField;
        if (acts && enabled && out.size() == at) out.insert(out.begin() + std::ptrdiff_t(at), &e);
    };
    walk(*root);
    return out;
}

bool ControlFocus::moveTo(const QString& identity, bool fromKeyboard) {
    // A move without the keyboard leaves the ring as it was, shown or not.
    if (fromKeyboard) ringShown_ = true;
    // The exchange yields the old identity, so the result says whether the focus changed.
    return std::exchange(control_, identity) != identity;
}

// Resumes at the current control if it is still listed, else at the selected page tab, else at the
// first control. Empty when there is nothing to focus.
QString ControlFocus::beginNavigation(const std::vector<Element*>& controls) {
    navigating_ = true;
    const auto has = [&](const Element* e) { return e->identity == control_; };
    if (!control_.isEmpty() && std::any_of(controls.begin(), controls.end(), has)) return control_;
    for (const Element* c : controls)
        if (isPageTab(c) && c->data().accessibility->selected) return c->identity;
    return controls.empty() ? QString() : controls.front()->identity;
}

// The focused identity is kept, so the next beginNavigation() can resume there.
void ControlFocus::endNavigation() {
    navigating_ = false;
    ringShown_ = false;
}

QString ControlFocus::stepped(const std::vector<Element*>& controls, int step) const {
    if (controls.empty()) return {};
    const int n = int(controls.size());
    const auto it =
        std::find_if(controls.begin(), controls.end(), [&](const Element* e) { return e->identity == control_; });
    const int at = it == controls.end() ? -1 : int(it - controls.begin());
    // Without a current control, a forward step enters at the first and a backward one at the
    // last. The second modulo is needed because % keeps the sign in C++: from 0 with step −1 and n
    // = 5, −1 becomes 4.
    const int next = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
    return controls[size_t(next)]->identity;
}

QString ControlFocus::steppedAmongPageTabs(const std::vector<Element*>& controls, int step) const {
    std::vector<Element*> tabs;
    std::copy_if(controls.begin(), controls.end(), std::back_inserter(tabs), isPageTab);
    const auto it =
        std::find_if(tabs.begin(), tabs.end(), [&](const Element* e) { return e->identity == control_; });
    // Unlike stepped(), this gives no identity unless a page tab has the focus. It also covers an
    // empty list, so n below is never 0.
    if (it == tabs.end()) return {};
    const int n = int(tabs.size());
    const int next = ((int(it - tabs.begin()) + step) % n + n) % n;
    return tabs[size_t(next)]->identity;
}

// Finds a new home for the focus when its control is no longer focusable: the nearest survivor
// after it in the old order, else the nearest before it. With A, B, C, D before, focus on B and
// only A and D left, D gets it. With no survivor, or a control that was not in the old list, the
// focus is cleared. Returns whether it changed.
bool ControlFocus::follow(const QStringList& before, const std::vector<Element*>& now) {
    if (control_.isEmpty()) return false;
    QSet<QString> focusable;
    for (const Element* e : now) focusable.insert(e->identity);
    if (focusable.contains(control_)) return false;
    const int at = int(before.indexOf(control_));
    QString next;
    // Without the test of `at`, a control missing from the old list would start the search at
    // index 0.
    for (int i = at + 1; at >= 0 && i < before.size() && next.isEmpty(); ++i)
        if (focusable.contains(before[i])) next = before[i];
    for (int i = at - 1; i >= 0 && next.isEmpty(); --i)
        if (focusable.contains(before[i])) next = before[i];
    control_ = next;
    return true;
}

QPainterPath ControlFocus::ringOutline(const Presentation& p, const QHash<QString, Element*>& index, QSizeF size,
                                       const Transforms* transforms, QRectF* clip) const {
    const Element* e = showsRing() ? index.value(control_) : nullptr;
    if (!e) return {};
    const QRectF frame = p.accumulated(*e, transforms).mapRect(p.frame(*e));
    if (frame.isEmpty()) return {};
    // A control scrolled partly out of view shows its ring where it shows;
    // one that shows whole, to a scroll view's very edge, shows all of it.
    constexpr double ringOutside = FocusRing::gap + FocusRing::width + 1;
    QRectF seen(QPointF(), size);
    // Each scroll view above narrows the visible region further. The walk starts at the parent, so
    // a control is not cut by its own frame.
    for (const Element* x = e->parent; x; x = x->parent)
        if (x->kind() == NodeKind::scroll)
            seen &= p.accumulated(*x, transforms)
                        .mapRect(p.frame(*x))
                        .adjusted(-ringOutside, -ringOutside, ringOutside, ringOutside);
    // Set only once a control with a frame is found; on the earlier returns the caller's value
    // stays as it was.
    if (clip) *clip = seen;
    // Matched on laid-out frames, so a running animation does not change which part is chosen.
    const Element* part = shapedPart(*e, e->frame);
    if (!part) return FocusRing::outline(frame);
    const auto& d = part->data();
    const bool clips = part->kind() == NodeKind::effect;
    // shapedPart() returns an effect only if it has a clip, so the dereference holds.
    const ShapeSpec& shape = clips ? *d.clip() : d.shape();
    const auto params = p.value(part->identity, clips ? Animated::clip : Animated::shape, shape.params);
    return FocusRing::outline(p.accumulated(*part, transforms).mapRect(p.frame(*part)), &shape, params);
}

QRectF ControlFocus::ringArea(const Presentation& p, const QHash<QString, Element*>& index, QSizeF size,
                              const Transforms* transforms) const {
    QRectF clip;
    // The outline must come first, as this call fills in the clip.
    const QPainterPath outline = ringOutline(p, index, size, transforms, &clip);
    return outline.isEmpty() ? QRectF() : FocusRing::reach(outline) & clip;
}

void ControlFocus::paintRing(QPainter& painter, const Presentation& p, const QHash<QString, Element*>& index,
                             QSizeF size) const {
    QRectF clip;
    const QPainterPath outline = ringOutline(p, index, size, nullptr, &clip);
    if (outline.isEmpty() || clip.isEmpty()) return;
    painter.save();
    // Intersecting keeps whatever clip the painter already carries.
    painter.setClipRect(clip, Qt::IntersectClip);
    FocusRing::paint(painter, outline);
    painter.restore();
}

// Returns the area to repaint, empty when nothing changed. A ring that goes away passes an empty
// area and gets its old place back; one moving from x 0…10 to 20…30 in the same row gets 0…30.
QRectF ControlFocus::ringMovedTo(const QRectF& area) {
    if (area == ringDrawn_) return {};
    return area | std::exchange(ringDrawn_, area);
}

} // namespace tw::ui

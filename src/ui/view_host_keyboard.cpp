// The host's part in the keyboard's focus among the controls: it moves the
// focus, shows the control it lands on and acts on it.
#include "ui/view_host.h"

#include <algorithm>

namespace tw::ui {

void ViewHost::setFocusedControl(const QString& identity, bool fromKeyboard) {
    const bool changed = focus_.moveTo(identity, fromKeyboard);
    if (fromKeyboard) revealFocusedControl();
    repaintFocusRing();
    if (changed) emit focusedControlChanged(identity);
}

void ViewHost::revealFocusedControl() {
    Element* e = index_.value(focus_.control());
    Element* view = e ? e->parent : nullptr;
    while (view && view->kind() != NodeKind::scroll) view = view->parent;
    if (!view) return;
    const bool h = view->data().scrollsHorizontally();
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

void ViewHost::beginKeyboardNavigation() {
    flush();
    HandlerScope scope(*this);
    setFocusedControl(focus_.beginNavigation(ControlFocus::controls(root_.get())), true);
}

void ViewHost::endKeyboardNavigation() {
    focus_.endNavigation();
    setFocusedControl({}, false);
}

bool ViewHost::navigationKeyPressed(int key, Qt::KeyboardModifiers modifiers) {
    // Shortcuts with Ctrl, Alt or Meta belong to someone else.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    HandlerScope scope(*this);
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        const int step = key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier) ? -1 : 1;
        setFocusedControl(focus_.stepped(ControlFocus::controls(root_.get()), step), true);
        return true;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
        if (!ControlFocus::isPageTab(index_.value(focus_.control()))) return false;
        const QString tab =
            focus_.steppedAmongPageTabs(ControlFocus::controls(root_.get()), key == Qt::Key_Left ? -1 : 1);
        if (!tab.isEmpty()) setFocusedControl(tab, true);
        return true;
    }
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        Element* e = index_.value(focus_.control());
        if (!e) return false;
        focus_.showRing();
        if (e->kind() == NodeKind::textField) {
            editor_.placeCaret(int(e->data().text().size()));
            setFocusedField(e->identity);
            return true;
        }
        activate(focus_.control());
        return true;
    }
    case Qt::Key_Escape:
        emit closeRequested();
        return true;
    default:
        return false;
    }
}

void ViewHost::repaintFocusRing() {
    const QRectF damage = focus_.ringMovedTo(focus_.ringArea(presentation_, index_, size_));
    if (!damage.isEmpty()) emit needsDisplayIn(damage);
}

} // namespace tw::ui

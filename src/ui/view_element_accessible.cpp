/*
 * Answers a screen reader's questions about one object of a view's tree, looking it up by identity
 * on each call so that no pointer into a tree is kept across rebuilds. Structure, names, roles and
 * states come from the view's entries; menus, slider ranges and field text come from the host's
 * elements. Requests to change something go through the view's own handlers and never write to an
 * element here. An identity that is no longer found gives empty text and values and an invalid
 * state.
 */
#include "ui/view_element_accessible.h"

#include "ui/view_widget_accessible.h"

#include <QWindow>

#include <cmath>

namespace tw::ui {

namespace {

// Decides what state() reports as focusable: everything but groups and static text.
bool isControl(const AccessibleObject& o) { return !o.isGroup() && o.role != AccessibleRole::staticText; }

// A menu's entries a reader can run, by title.
QStringList runnableTitles(const std::vector<MenuItem>& menu) {
    // The test must stay the same as the one in doAction(), or a reader would be offered names
    // that do nothing when run.
    QStringList out;
    for (const MenuItem& item : menu)
        if (!item.separator && item.enabled && item.action) out << item.title;
    return out;
}

} // namespace

ViewElementAccessible::ViewElementAccessible(ViewWidgetAccessible& view, QString identity)
    : view_(view), identity_(std::move(identity)) {}

// A client can hold this object longer than its element exists, so validity is looked up afresh
// instead of being stored.
bool ViewElementAccessible::isValid() const { return view_.isValid() && view_.entry(identity_); }

QWindow* ViewElementAccessible::window() const { return view_.window(); }

QAccessibleInterface* ViewElementAccessible::parent() const {
    const auto* e = view_.entry(identity_);
    // A top-level object hangs directly under the widget. One whose entry has gone answers with
    // the widget too, not with null.
    if (!e || e->parent.isEmpty()) return &view_;
    return view_.interfaceOf(e->parent);
}

QAccessibleInterface* ViewElementAccessible::child(int index) const {
    const auto* e = view_.entry(identity_);
    // The index comes from the client and may date from before a rebuild that left fewer children.
    if (!e || index < 0 || index >= int(e->children.size())) return nullptr;
    return view_.interfaceOf(e->children[index]);
}

int ViewElementAccessible::childCount() const {
    const auto* e = view_.entry(identity_);
    return e ? int(e->children.size()) : 0;
}

int ViewElementAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* e = view_.entry(identity_);
    if (!e || !child) return -1;
    // Matching by pointer relies on interfaceOf() giving the same object for an identity each
    // time.
    for (size_t i = 0; i < e->children.size(); ++i)
        if (view_.interfaceOf(e->children[i]) == child) return int(i);
    return -1;
}

QAccessibleInterface* ViewElementAccessible::childAt(int x, int y) const {
    // Takes screen coordinates, as rect() does. Only direct children are tried, and where two
    // overlap the earlier one wins.
    for (int i = 0; i < childCount(); ++i)
        if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y)) return c;
    return nullptr;
}

QString ViewElementAccessible::text(QAccessible::Text t) const {
    const auto* e = view_.entry(identity_);
    if (!e) return {};
    switch (t) {
    case QAccessible::Name: return e->object.name;
    case QAccessible::Value: return e->object.value;
    case QAccessible::Description:
        // Readers speak a slider's number, not the text beside it ("220"
        // for "3:40 of 4:05"): the text shown goes with it as well.
        if (e->object.description.isEmpty() && e->object.role == AccessibleRole::slider) return e->object.value;
        return e->object.description;
    default: return {};
    }
}

void ViewElementAccessible::setText(QAccessible::Text t, const QString& text) {
    // Only the value of an editable field can be set; a request to change a name or a description
    // is dropped.
    if (t == QAccessible::Value && role() == QAccessible::EditableText) editField(text);
}

QRect ViewElementAccessible::rect() const { return view_.screenRect(identity_); }

QAccessible::Role ViewElementAccessible::role() const {
    const auto* e = view_.entry(identity_);
    if (!e) return QAccessible::NoRole;
    // The kind of group is checked before the role, so a tab list or a list is reported as such
    // whatever role it also carries.
    if (e->object.group == AccessibleObject::Group::tabList) return QAccessible::PageTabList;
    if (e->object.group == AccessibleObject::Group::list) return QAccessible::List;
    switch (e->object.role) {
    case AccessibleRole::button: return QAccessible::Button;
    case AccessibleRole::pageTab: return QAccessible::PageTab;
    case AccessibleRole::slider: return QAccessible::Slider;
    case AccessibleRole::textField: return QAccessible::EditableText;
    case AccessibleRole::toggle: return QAccessible::CheckBox;
    case AccessibleRole::listItem: return QAccessible::ListItem;
    case AccessibleRole::staticText: return QAccessible::StaticText;
    case AccessibleRole::none: break;
    }
    return QAccessible::NoRole;
}

QAccessible::State ViewElementAccessible::state() const {
    QAccessible::State s;
    const auto* e = view_.entry(identity_);
    if (!e) {
        s.invalid = true;
        return s;
    }
    const AccessibleObject& o = e->object;
    const QRect shown = rect();
    // A rectangle with a size but wholly outside the widget's is offscreen without being
    // invisible; a null one is both.
    s.invisible = shown.isEmpty();
    s.offscreen = !shown.intersects(view_.rect());
    s.disabled = !o.enabled;
    if (isControl(o)) {
        s.focusable = true;
        s.focused = view_.isFocused(*e);
    }
    switch (o.role) {
    case AccessibleRole::toggle:
        s.checkable = true;
        // A toggle that gives no checked value is reported as unchecked.
        s.checked = o.checked.value_or(false);
        break;
    case AccessibleRole::pageTab:
    case AccessibleRole::listItem:
        // A group can carry the role too, but it is not itself something to select.
        if (o.isGroup()) break;
        s.selectable = true;
        s.selected = o.selected;
        break;
    case AccessibleRole::textField: s.editable = true; break;
    case AccessibleRole::staticText: s.readOnly = true; break;
    default: s.selected = o.selected; break;
    }
    return s;
}

void* ViewElementAccessible::interface_cast(QAccessible::InterfaceType type) {
    const auto* e = view_.entry(identity_);
    // Groups only give structure: they offer no actions, values or text.
    if (!e || e->object.isGroup()) return nullptr;
    switch (type) {
    case QAccessible::ActionInterface:
        // Each base of this class sits at its own address and the void pointer loses the type, so
        // the cast must name exactly the interface asked for. A menu alone is enough to offer
        // actions, even with nothing to press.
        return e->object.actionTarget.isEmpty() && !menu() ? nullptr : static_cast<QAccessibleActionInterface*>(this);
    case QAccessible::ValueInterface:
        return e->object.role == AccessibleRole::slider ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
    case QAccessible::TextInterface:
        return e->object.role == AccessibleRole::textField ? static_cast<QAccessibleTextInterface*>(this) : nullptr;
    case QAccessible::EditableTextInterface:
        return e->object.role == AccessibleRole::textField ? static_cast<QAccessibleEditableTextInterface*>(this)
                                                           : nullptr;
    default: return nullptr;
    }
}

QStringList ViewElementAccessible::actionNames() const {
    const auto* e = view_.entry(identity_);
    if (!e) return {};
    QStringList names;
    // The press or toggle comes first, then the menu's titles; doAction() looks them up in the
    // same order.
    if (!e->object.actionTarget.isEmpty())
        names << (e->object.role == AccessibleRole::toggle ? toggleAction() : pressAction());
    // What the pointer's menu offers, by name.
    if (const auto* items = menu()) names << runnableTitles(*items);
    return names;
}

void ViewElementAccessible::doAction(const QString& action) {
    const auto* e = view_.entry(identity_);
    if (!e) return;
    // Both names are accepted whatever the role, so a press sent to a toggle works as well. A menu
    // entry with one of these titles is out of reach while there is an action target.
    if (!e->object.actionTarget.isEmpty() && (action == pressAction() || action == toggleAction())) {
        view_.host().activate(e->object.actionTarget);
        return;
    }
    const auto* items = menu();
    if (!items) return;
    // Titles are the only key: of two runnable entries with the same title, the first one runs.
    for (const MenuItem& item : *items) {
        if (item.separator || !item.enabled || !item.action || item.title != action) continue;
        // The view may rebuild inside: keep what the call needs.
        const auto run = item.action;
        run();
        return;
    }
}

// Points into the live element, so it must not be used after a call into view code, which may
// rebuild the tree. An empty menu counts as none, which lets callers test the pointer alone.
const std::vector<MenuItem>* ViewElementAccessible::menu() const {
    const Element* element = view_.host().find(identity_);
    if (!element || element->data().handlers().contextMenu.empty()) return nullptr;
    return &element->data().handlers().contextMenu;
}

// Also borrowed from the live element. Null makes the value getters answer with an invalid
// QVariant and setCurrentValue() do nothing.
const Accessibility* ViewElementAccessible::declared() const {
    const Element* element = view_.host().find(identity_);
    if (!element || !element->data().accessibility) return nullptr;
    return element->data().accessibility.get();
}

QVariant ViewElementAccessible::currentValue() const {
    const Accessibility* a = declared();
    return a ? QVariant(a->current) : QVariant();
}

// The ends are sorted first because std::clamp needs its low bound not to exceed its high one.
// With a range declared from 10 down to 0, a value of 12 becomes 10. A value that is not a number
// converts to 0 and is then clamped like the rest.
void ViewElementAccessible::setCurrentValue(const QVariant& value) {
    const Accessibility* a = declared();
    if (!a || !a->setValue) return;
    // The view may rebuild inside: keep what the call needs.
    const auto set = a->setValue;
    set(std::clamp(value.toDouble(), std::min(a->minimum, a->maximum), std::max(a->minimum, a->maximum)));
}

QVariant ViewElementAccessible::maximumValue() const {
    const Accessibility* a = declared();
    return a ? QVariant(a->maximum) : QVariant();
}

QVariant ViewElementAccessible::minimumValue() const {
    const Accessibility* a = declared();
    return a ? QVariant(a->minimum) : QVariant();
}

QVariant ViewElementAccessible::minimumStepSize() const {
    const Accessibility* a = declared();
    // The absolute value keeps the step positive for a range declared backwards: 0 to 240 and 240
    // to 0 both give 12.
    return a ? QVariant(std::abs(a->maximum - a->minimum) / 20) : QVariant();
}

QString ViewElementAccessible::fieldText() const {
    const Element* element = view_.host().find(identity_);
    return element && element->kind() == NodeKind::textField ? element->data().text() : QString();
}

void ViewElementAccessible::editField(const QString& text) {
    const Element* element = view_.host().find(identity_);
    // A field without a change handler cannot be edited from here.
    if (!element || element->kind() != NodeKind::textField || !element->data().onTextChange()) return;
    // Copied out because the call may replace the element that holds the handler.
    const auto change = element->data().onTextChange();
    change(text);
}

void ViewElementAccessible::selection(int index, int* start, int* end) const {
    *start = *end = 0;
    // There is at most one selection, index 0, and only in the focused field. Caret and anchor are
    // put in order: a caret at 2 with its anchor at 5 gives 2 to 5.
    const Element* element = view_.host().find(identity_);
    if (index != 0 || !element || !element->focused) return;
    *start = std::min(element->caret, element->anchor);
    *end = std::max(element->caret, element->anchor);
}

int ViewElementAccessible::selectionCount() const {
    const Element* element = view_.host().find(identity_);
    // A caret standing on its anchor selects nothing.
    return element && element->focused && element->caret != element->anchor ? 1 : 0;
}

int ViewElementAccessible::cursorPosition() const {
    const Element* element = view_.host().find(identity_);
    return element && element->focused ? element->caret : 0;
}

QString ViewElementAccessible::text(int start, int end) const {
    const QString t = fieldText();
    // The start is clamped first because it is the lower bound for the end. A negative end means
    // the end of the text: for "hello", 1 and -1 give "ello", while 3 and 1 give an empty string.
    start = std::clamp(start, 0, int(t.size()));
    end = end < 0 ? int(t.size()) : std::clamp(end, start, int(t.size()));
    return t.mid(start, end - start);
}

int ViewElementAccessible::characterCount() const { return int(fieldText().size()); }

QString ViewElementAccessible::attributes(int offset, int* start, int* end) const {
    *start = *end = offset;
    return {};
}

// Deleting and inserting are both replacements: one with no new text, the other of an empty range.
void ViewElementAccessible::deleteText(int start, int end) { replaceText(start, end, {}); }

void ViewElementAccessible::insertText(int offset, const QString& text) { replaceText(offset, offset, text); }

// Builds the whole new text and hands it to the field's handler: "hello" with 1, 3 and "X" becomes
// "hXlo". Unlike in text(), a negative end is raised to the start, which makes the call an
// insertion.
void ViewElementAccessible::replaceText(int start, int end, const QString& text) {
    QString t = fieldText();
    start = std::clamp(start, 0, int(t.size()));
    end = std::clamp(end, start, int(t.size()));
    editField(t.replace(start, end - start, text));
}

} // namespace tw::ui

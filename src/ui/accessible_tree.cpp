/*
 * Turns a built element tree into the nested objects a screen reader meets. A depth-first walk
 * picks a role for each element it reaches; an element without a role adds no object and passes
 * its children up to the nearest object above, while a hidden or exiting element drops its whole
 * subtree. The objects of one level are gathered together with their source elements, because
 * grouping page tabs and list items needs the elements' parents afterwards.
 */
#include "ui/accessible_tree.h"

#include <QStringList>

namespace tw::ui {

namespace {

bool acts(const Element& e) { return e.data().handlers().buttonAction || e.data().handlers().onTap; }

bool isHidden(const Element& e) {
    const auto& a = e.data().accessibility;
    return e.exiting || (a && a->hidden);
}

// The texts a sighted user reads in an element, in reading order.
void collectTexts(const Element& e, QStringList& out) {
    if (isHidden(e)) return;
    if (e.kind() == NodeKind::text && !e.data().text().trimmed().isEmpty()) out << e.data().text();
    for (const auto& c : e.children) collectTexts(*c, out);
}

QString textsOf(const Element& e) {
    QStringList texts;
    collectTexts(e, texts);
    return texts.join(QLatin1Char(' '));
}

// Searches in preorder, so an element that acts itself wins over anything below it.
const Element* firstActing(const Element& e) {
    if (isHidden(e)) return nullptr;
    if (acts(e)) return &e;
    for (const auto& c : e.children)
        if (const Element* found = firstActing(*c)) return found;
    return nullptr;
}

AccessibleRole roleOf(const Element& e, bool insideControl) {
    const auto& a = e.data().accessibility;
    // Declared as none: not an object itself, whatever it does.
    if (a) return a->role;
    if (e.kind() == NodeKind::textField) return AccessibleRole::textField;
    // Tested after the text field, so a field that also has a tap handler stays a text field.
    if (acts(e)) return AccessibleRole::button;
    // Text inside a control gets no object, since describe() already folds it into the control's
    // name when nothing else names it.
    if (e.kind() == NodeKind::text && !insideControl && !e.data().text().trimmed().isEmpty())
        return AccessibleRole::staticText;
    return AccessibleRole::none;
}

AccessibleObject describe(const Element& e, AccessibleRole role) {
    const NodeData& d = e.data();
    AccessibleObject o;
    o.identity = e.identity;
    o.role = role;
    if (d.accessibility) {
        o.name = d.accessibility->name;
        o.value = d.accessibility->value;
        o.description = d.accessibility->description;
        o.checked = d.accessibility->checked;
        o.selected = d.accessibility->selected;
    }
    // The live text replaces a declared value, but the placeholder serves only when no name was
    // declared.
    if (e.kind() == NodeKind::textField) {
        o.value = d.text();
        if (o.name.isEmpty()) o.name = d.placeholder();
    }
    if (o.name.isEmpty()) o.name = e.kind() == NodeKind::text ? d.text() : textsOf(e);
    // Last resort: an icon button with no text and a tooltip "Play" is named "Play".
    if (o.name.isEmpty()) o.name = d.toolTip;
    if (const Element* target = firstActing(e)) {
        o.actionTarget = target->identity;
        // Only a button action can be disabled; a target with just a tap handler counts as
        // enabled.
        o.enabled = !target->data().handlers().buttonAction || target->data().handlers().buttonEnabled;
    }
    return o;
}

struct Found {
    AccessibleObject object;
    const Element* element;
};

// An element counts as its own ancestor here. A null `a` gives null.
const Element* commonAncestor(const Element* a, const Element* b) {
    for (const Element* x = a; x; x = x->parent)
        for (const Element* y = b; y; y = y->parent)
            if (x == y) return x;
    return nullptr;
}

// Page tabs and list items among one parent's objects, each kind in one group.
std::vector<AccessibleObject> grouped(std::vector<Found> found) {
    std::vector<AccessibleObject> out;
    // Positions, not pointers: `out` may reallocate while it grows.
    std::optional<size_t> groupAt[2];
    std::vector<const Element*> members[2];
    for (Found& f : found) {
        const int kind = f.object.role == AccessibleRole::pageTab ? 0 : f.object.role == AccessibleRole::listItem ? 1 : -1;
        if (kind < 0) {
            out.push_back(std::move(f.object));
            continue;
        }
        // The group takes the place of its first member and later ones join it there: tab, text,
        // tab becomes a group of two tabs, then the text.
        if (!groupAt[kind]) {
            AccessibleObject g;
            g.role = f.object.role;
            g.group = kind == 0 ? AccessibleObject::Group::tabList : AccessibleObject::Group::list;
            groupAt[kind] = out.size();
            out.push_back(std::move(g));
        }
        members[kind].push_back(f.element);
        out[*groupAt[kind]].children.push_back(std::move(f.object));
    }
    for (int kind : {0, 1}) {
        if (!groupAt[kind]) continue;
        // Starting from the parent keeps a group with a single member from taking that member's
        // own identity as its base.
        const Element* common = members[kind].front()->parent;
        for (const Element* m : members[kind]) common = commonAncestor(common, m);
        out[*groupAt[kind]].identity = (common ? common->identity : QString()) + QStringLiteral("#group");
    }
    return out;
}

void visit(const Element& e, bool insideControl, std::vector<Found>& out) {
    if (isHidden(e)) return;
    const AccessibleRole role = roleOf(e, insideControl);
    if (role == AccessibleRole::none) {
        for (const auto& c : e.children) visit(*c, insideControl, out);
        return;
    }
    Found f{describe(e, role), &e};
    // A text names itself; what a control shows names the control, and the
    // controls inside it stand below it.
    if (role != AccessibleRole::staticText) {
        // A list of its own for each object, so tabs and list items are grouped only with those
        // under the same object.
        std::vector<Found> inner;
        for (const auto& c : e.children) visit(*c, true, inner);
        f.object.children = grouped(std::move(inner));
    }
    out.push_back(std::move(f));
}

} // namespace

std::vector<AccessibleObject> accessibleObjects(const Element& root) {
    std::vector<Found> found;
    visit(root, false, found);
    return grouped(std::move(found));
}

} // namespace tw::ui

#pragma once

#include "ui/element.h"

#include <QString>

#include <optional>
#include <vector>

namespace tw::ui {

// What a screen reader meets in a built tree: every element with a declared
// accessibility, every control without one (a button or tap: a push
// button; a text field) and every text outside a control, nested as the
// elements are. Page tabs and list items that share a parent stand in a
// tab list or a list of their own.
struct AccessibleObject {
    enum class Group { none, tabList, list };
    QString identity;  // the element's; a group's is its members' common ancestor's plus "#group"
    AccessibleRole role = AccessibleRole::none; // a group: its members' role
    Group group = Group::none;
    QString name;
    QString value;     // a slider's value as shown; a text field's text
    QString description;
    std::optional<bool> checked;
    bool selected = false;
    bool enabled = true;
    // The element a press or the keyboard acts on: the object's own or the
    // first control below it; empty when there is none.
    QString actionTarget;
    std::vector<AccessibleObject> children;

    bool isGroup() const { return group != Group::none; }
    // Whether what a reader says of the object (not its children) differs.
    bool sameAs(const AccessibleObject& o) const {
        return role == o.role && group == o.group && name == o.name && value == o.value &&
               description == o.description && checked == o.checked &&
               selected == o.selected && enabled == o.enabled && actionTarget == o.actionTarget;
    }
};

// The objects at the top of the tree under `root` (exiting elements left out).
std::vector<AccessibleObject> accessibleObjects(const Element& root);

} // namespace tw::ui

#pragma once

#include <functional>

class QAccessibleEvent;

namespace tw::ui {

// Lets screen readers into view widgets: each widget's built tree becomes
// accessible objects (see accessible_tree.h). Installed once, by the first
// view widget; nothing is read of a tree until a client asks.
void installViewAccessibility();

// Keeps every view widget's accessible tree current as if a screen reader
// listened, handing its events to `listener` (empty: only when one does,
// to Qt): for the bench and tests, which have none.
void exposeAccessibleTreeWithoutClient(std::function<void(QAccessibleEvent*)> listener);

} // namespace tw::ui

namespace tw::ui {

// For the trees: whether anyone listens (a client through Qt, or the
// listener above), and telling them.
bool accessibleTreeHasListener();
void sendAccessibleTreeEvent(QAccessibleEvent& event);

} // namespace tw::ui

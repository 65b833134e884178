/*
 * Makes view widgets answer accessibility queries and sends their events to one process-wide sink:
 * the listener when one is set, otherwise Qt.
 */
#include "ui/view_accessibility.h"

#include "ui/view_widget_accessible.h"

#include <QAccessible>

namespace tw::ui {

namespace {

std::function<void(QAccessibleEvent*)>& listener() {
    static std::function<void(QAccessibleEvent*)> l;
    return l;
}

QAccessibleInterface* viewWidgetInterface(const QString&, QObject* object) {
    // Null for other objects lets Qt go on to its other factories.
    if (auto* widget = qobject_cast<ViewWidget*>(object)) return new ViewWidgetAccessible(widget);
    return nullptr;
}

} // namespace

void installViewAccessibility() {
    // The static's initialiser runs once, so later calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(viewWidgetInterface);
        return true;
    }();
    (void)installed;
}

void exposeAccessibleTreeWithoutClient(std::function<void(QAccessibleEvent*)> l) { listener() = std::move(l); }

bool accessibleTreeHasListener() { return listener() || QAccessible::isActive(); }

void sendAccessibleTreeEvent(QAccessibleEvent& event) {
    if (listener()) listener()(&event);
    else QAccessible::updateAccessibility(&event);
}

} // namespace tw::ui

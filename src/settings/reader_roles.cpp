#include "settings/reader_roles.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace tw {

namespace {

QAccessibleInterface* readerRoleFactory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("tw::SettingsWindowWidget")) return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String("tw::SectionCard")) return new QAccessibleWidget(widget, QAccessible::Grouping);
    return nullptr;
}

void installReaderRoles() {
    static const bool installed = [] {
        QAccessible::installFactory(readerRoleFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

SettingsWindowWidget::SettingsWindowWidget() { installReaderRoles(); }

SectionCard::SectionCard(const QString& title, QWidget* parent) : QFrame(parent) {
    installReaderRoles();
    setAccessibleName(title);
}

} // namespace tw

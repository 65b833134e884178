/*
 * Puts a DBusStatusItem on the bus as a tray item and its menu. The adaptors keep no state beyond
 * references, so the item must outlive them: reads and clicks go to it, and its change signals
 * come back out as the protocol's signals. Menu calls look an id up with menuItem(), where an
 * empty result means the id is unknown. Depending on the call, such an id is refused with an
 * error, listed in the reply or left out.
 */
#include "platform/dbus/status_notifier_adaptors.h"

#include "platform/dbus/dbus_status_item.h"

#include <QDBusError>

namespace tw {

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(QObject* object, DBusStatusItem& item)
    : QDBusAbstractAdaptor(object), item_(item) {
    connect(&item_, &DBusStatusItem::iconChanged, this, &StatusNotifierItemAdaptor::NewIcon);
    connect(&item_, &DBusStatusItem::toolTipChanged, this, &StatusNotifierItemAdaptor::NewToolTip);
}

LabelledStatusNotifierItemAdaptor::LabelledStatusNotifierItemAdaptor(QObject* object, DBusStatusItem& item)
    : StatusNotifierItemAdaptor(object, item) {
    // The label is announced on the tooltip's signal, next to the NewToolTip the base class sends.
    // The empty guide matches XAyatanaLabelGuide.
    connect(&item_, &DBusStatusItem::toolTipChanged, this, [this] { emit XAyatanaNewLabel(label(), {}); });
}

QString StatusNotifierItemAdaptor::iconThemePath() const { return item_.iconThemePath(); }
QString StatusNotifierItemAdaptor::iconName() const { return item_.iconName(); }
QList<sni::Pixmap> StatusNotifierItemAdaptor::iconPixmap() const { return item_.iconPixmaps(); }
sni::ToolTip StatusNotifierItemAdaptor::toolTip() const { return item_.toolTip(); }
// A label of spaces only goes out as an empty one.
QString LabelledStatusNotifierItemAdaptor::label() const { return item_.label().trimmed(); }

// A left click opens the same menu as a right click.
void StatusNotifierItemAdaptor::ContextMenu(int x, int y) { item_.popUpMenu(x, y); }
void StatusNotifierItemAdaptor::Activate(int x, int y) { item_.popUpMenu(x, y); }

// Works only while a D-Bus call is being handled. sendErrorReply() also marks the reply as
// delayed, so what the slot returns afterwards is not sent.
void DBusMenuObject::refuse(const QString& why) { sendErrorReply(QDBusError::InvalidArgs, why); }

DBusMenuAdaptor::DBusMenuAdaptor(DBusMenuObject* object, DBusStatusItem& item)
    : QDBusAbstractAdaptor(object), object_(*object), item_(item) {
    // Parent 0 is the menu's root: the host is told that the whole layout may have changed.
    connect(&item_, &DBusStatusItem::menuLayoutChanged, this, [this](uint revision) { emit LayoutUpdated(revision, 0); });
}

namespace {
QString noItem(int id) { return QStringLiteral("the menu has no item %1").arg(id); }
} // namespace

uint DBusMenuAdaptor::GetLayout(int parentId, int, const QStringList& propertyNames, sni::MenuLayout& layout) {
    // Asked without property names, just to learn whether the id exists. The recursion depth is
    // not used.
    if (!item_.menuItem(parentId, {})) {
        object_.refuse(noItem(parentId));
        return 0;
    }
    layout = item_.menuLayout(parentId, propertyNames);
    return item_.menuRevision();
}

QList<sni::MenuItem> DBusMenuAdaptor::GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames) {
    QList<sni::MenuItem> items;
    // Unknown ids are left out without an error: asked for 1 and 99 with only 1 known, the reply
    // has one entry.
    for (int id : ids)
        if (auto properties = item_.menuItem(id, propertyNames)) items << sni::MenuItem{id, *properties};
    return items;
}

QDBusVariant DBusMenuAdaptor::GetProperty(int id, const QString& name) {
    const auto properties = item_.menuItem(id, {name});
    if (!properties) {
        object_.refuse(noItem(id));
        return QDBusVariant(QString());
    }
    // What is not set has the protocol's default.
    const QVariant value = properties->contains(name) ? properties->value(name) : sni::menuPropertyDefault(name);
    // An unset "enabled" has become true by now. A name that is neither set nor in the table of
    // defaults is still invalid, and an invalid variant cannot be sent over D-Bus.
    if (!value.isValid()) {
        object_.refuse(QStringLiteral("a menu item has no property \"%1\"").arg(name));
        return QDBusVariant(QString());
    }
    return QDBusVariant(value);
}

void DBusMenuAdaptor::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    // Only the root's "opened" prepares the menu; a submenu's, like other event kinds, does
    // nothing.
    if (eventId == QLatin1String("clicked")) item_.menuClicked(id);
    else if (eventId == QLatin1String("opened") && id == 0) item_.menuOpening();
}

QList<int> DBusMenuAdaptor::EventGroup(const QList<sni::MenuEvent>& events) {
    QList<int> unknown;
    for (const sni::MenuEvent& event : events) {
        // An unknown id does not stop the rest: the known events still run, in the order given.
        if (!item_.menuItem(event.id, {})) unknown << event.id;
        else Event(event.id, event.event, event.data, event.timestamp);
    }
    return unknown;
}

// The order matters: menuOpening() has effects and must run for the root only. Its result tells
// the host whether to read the layout again.
bool DBusMenuAdaptor::AboutToShow(int id) { return id == 0 && item_.menuOpening(); }

QList<int> DBusMenuAdaptor::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    QList<int> updates;
    for (int id : ids) {
        // A known id that needs no update ends up in neither list.
        if (!item_.menuItem(id, {})) idErrors << id;
        else if (AboutToShow(id)) updates << id;
    }
    return updates;
}

} // namespace tw

#pragma once

#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QIcon;

namespace tw::sni {

// One pixmap of a StatusNotifierItem: ARGB32 in network byte order, (iiay).
struct Pixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes;
    bool operator==(const Pixmap&) const = default;
};
using Pixmaps = QList<Pixmap>;
// The pixmaps of `icon` at the sizes tray panels use.
Pixmaps pixmapsOf(const QIcon& icon);

// (sa(iiay)ss)
struct ToolTip {
    QString iconName;
    Pixmaps pixmaps;
    QString title;
    QString description;
};

// com.canonical.dbusmenu: an item and its properties, (ia{sv}).
struct MenuItem {
    int id = 0;
    QVariantMap properties;
};
using MenuItems = QList<MenuItem>;
// A layout node with its children, (ia{sv}av).
struct MenuLayout {
    int id = 0;
    QVariantMap properties;
    QList<MenuLayout> children;
};
// Removed properties of an item, (ias).
struct MenuItemKeys {
    int id = 0;
    QStringList names;
};
using MenuItemKeysList = QList<MenuItemKeys>;
// One event of EventGroup, (isvu).
struct MenuEvent {
    int id = 0;
    QString event;
    QDBusVariant data;
    uint timestamp = 0;
};
using MenuEvents = QList<MenuEvent>;

// The value a dbusmenu item's property has while it is not set; invalid for
// a name the protocol does not define.
QVariant menuPropertyDefault(const QString& name);

// Registers the types with QtDBus; safe to repeat.
void registerTypes();

QDBusArgument& operator<<(QDBusArgument& out, const Pixmap& value);
const QDBusArgument& operator>>(const QDBusArgument& in, Pixmap& value);
QDBusArgument& operator<<(QDBusArgument& out, const ToolTip& value);
const QDBusArgument& operator>>(const QDBusArgument& in, ToolTip& value);
QDBusArgument& operator<<(QDBusArgument& out, const MenuItem& value);
const QDBusArgument& operator>>(const QDBusArgument& in, MenuItem& value);
QDBusArgument& operator<<(QDBusArgument& out, const MenuLayout& value);
const QDBusArgument& operator>>(const QDBusArgument& in, MenuLayout& value);
QDBusArgument& operator<<(QDBusArgument& out, const MenuItemKeys& value);
const QDBusArgument& operator>>(const QDBusArgument& in, MenuItemKeys& value);
QDBusArgument& operator<<(QDBusArgument& out, const MenuEvent& value);
const QDBusArgument& operator>>(const QDBusArgument& in, MenuEvent& value);

} // namespace tw::sni

Q_DECLARE_METATYPE(tw::sni::Pixmap)
Q_DECLARE_METATYPE(tw::sni::ToolTip)
Q_DECLARE_METATYPE(tw::sni::MenuItem)
Q_DECLARE_METATYPE(tw::sni::MenuLayout)
Q_DECLARE_METATYPE(tw::sni::MenuItemKeys)
Q_DECLARE_METATYPE(tw::sni::MenuEvent)

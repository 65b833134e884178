/*
 * Carries the values of the tray item and its menu to and from D-Bus, and supplies an icon's
 * pixmaps and the menu properties' defaults. The two stream operators of a type must name the same
 * fields in the same order, because that order is the structure's signature on the bus. Flat types
 * share put() and take(); MenuLayout is written out by hand because it nests. registerTypes() has
 * to run before QtDBus can send or receive these types.
 */
#include "platform/dbus/status_notifier_types.h"

#include <QDBusMetaType>
#include <QIcon>
#include <QImage>
#include <QtEndian>

namespace tw::sni {

Pixmaps pixmapsOf(const QIcon& icon) {
    Pixmaps out;
    if (icon.isNull()) return out;
    for (int size : {16, 22, 32, 48}) {
        // QIcon may return another size than asked for, so the width and height below are taken
        // from the image.
        const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull()) continue;
        Pixmap pixmap{image.width(), image.height(), {}};
        // Four bytes a pixel: 22 by 22 takes 1936. The cast makes the multiplication run in the
        // wider type.
        pixmap.bytes.resize(qsizetype(image.width()) * image.height() * 4);
        auto* to = reinterpret_cast<quint32*>(pixmap.bytes.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
            // A pixel is the number 0xAARRGGBB. Big-endian order puts alpha first on any host:
            // 0x80FF0000 is written as the bytes 80 FF 00 00.
            for (int x = 0; x < image.width(); ++x) *to++ = qToBigEndian(row[x]);
        }
        out << pixmap;
    }
    return out;
}

QVariant menuPropertyDefault(const QString& name) {
    // The C++ type of a value decides its D-Bus type, so "toggle-state" has to stay an int and
    // "enabled" a bool.
    static const QVariantMap defaults{
        {QStringLiteral("type"), QStringLiteral("standard")},
        {QStringLiteral("label"), QString()},
        {QStringLiteral("enabled"), true},
        {QStringLiteral("visible"), true},
        {QStringLiteral("icon-name"), QString()},
        {QStringLiteral("icon-data"), QByteArray()},
        {QStringLiteral("shortcut"), QVariant::fromValue(QList<QStringList>())},
        {QStringLiteral("toggle-type"), QString()},
        {QStringLiteral("toggle-state"), -1},
        {QStringLiteral("children-display"), QString()},
        {QStringLiteral("disposition"), QStringLiteral("normal")},
        {QStringLiteral("accessible-desc"), QString()},
    };
    // An unknown name gives an invalid QVariant. An empty QString is a valid one, which lets
    // GetProperty() tell an unset "label" from a name that does not exist.
    return defaults.value(name);
}

void registerTypes() {
    // The initializer of a local static runs once, even with several threads calling; later calls
    // pass it by.
    static const bool done = [] {
        qDBusRegisterMetaType<Pixmap>();
        qDBusRegisterMetaType<Pixmaps>();
        qDBusRegisterMetaType<ToolTip>();
        qDBusRegisterMetaType<MenuItem>();
        qDBusRegisterMetaType<MenuItems>();
        qDBusRegisterMetaType<MenuLayout>();
        qDBusRegisterMetaType<MenuItemKeys>();
        qDBusRegisterMetaType<MenuItemKeysList>();
        qDBusRegisterMetaType<MenuEvent>();
        qDBusRegisterMetaType<MenuEvents>();
        // The type of the "shortcut" default, which could not be sent unregistered.
        qDBusRegisterMetaType<QList<QStringList>>();
        return true;
    }();
    (void)done;
}

namespace {
// A D-Bus structure of the fields, in order.
template <typename... Fields> QDBusArgument& put(QDBusArgument& out, const Fields&... fields) {
    // The fold writes the fields from left to right: two ints and a QByteArray become (iiay).
    out.beginStructure();
    (out << ... << fields);
    out.endStructure();
    return out;
}
// The counterpart of put(): the types of the fields decide what is read, so they must match what
// was written.
template <typename... Fields> const QDBusArgument& take(const QDBusArgument& in, Fields&... fields) {
    in.beginStructure();
    (in >> ... >> fields);
    in.endStructure();
    return in;
}
} // namespace

QDBusArgument& operator<<(QDBusArgument& out, const Pixmap& v) { return put(out, v.width, v.height, v.bytes); }
const QDBusArgument& operator>>(const QDBusArgument& in, Pixmap& v) { return take(in, v.width, v.height, v.bytes); }
QDBusArgument& operator<<(QDBusArgument& out, const ToolTip& v) {
    return put(out, v.iconName, v.pixmaps, v.title, v.description);
}
const QDBusArgument& operator>>(const QDBusArgument& in, ToolTip& v) {
    return take(in, v.iconName, v.pixmaps, v.title, v.description);
}
QDBusArgument& operator<<(QDBusArgument& out, const MenuItem& v) { return put(out, v.id, v.properties); }
const QDBusArgument& operator>>(const QDBusArgument& in, MenuItem& v) { return take(in, v.id, v.properties); }
QDBusArgument& operator<<(QDBusArgument& out, const MenuItemKeys& v) { return put(out, v.id, v.names); }
const QDBusArgument& operator>>(const QDBusArgument& in, MenuItemKeys& v) { return take(in, v.id, v.names); }
QDBusArgument& operator<<(QDBusArgument& out, const MenuEvent& v) {
    return put(out, v.id, v.event, v.data, v.timestamp);
}
const QDBusArgument& operator>>(const QDBusArgument& in, MenuEvent& v) {
    return take(in, v.id, v.event, v.data, v.timestamp);
}

// The children go as variants, each holding a layout node.
QDBusArgument& operator<<(QDBusArgument& out, const MenuLayout& value) {
    out.beginStructure();
    out << value.id << value.properties;
    // The element type is given up front, so a node without children still writes a correctly
    // typed empty array. Variants keep the signature at (ia{sv}av) however deep the menu goes,
    // since a D-Bus signature cannot refer to itself.
    out.beginArray(QMetaType::fromType<QDBusVariant>());
    // Writing the variant calls this operator again for the child; nodes without children end the
    // recursion.
    for (const MenuLayout& child : value.children) out << QDBusVariant(QVariant::fromValue(child));
    out.endArray();
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, MenuLayout& value) {
    in.beginStructure();
    in >> value.id >> value.properties;
    in.beginArray();
    // A value used before would otherwise keep its earlier children in front of the new ones.
    value.children.clear();
    while (!in.atEnd()) {
        QDBusVariant child;
        in >> child;
        // The variant holds the child still undecoded; the cast runs this operator on it, one
        // level down.
        value.children << qdbus_cast<MenuLayout>(child.variant());
    }
    in.endArray();
    in.endStructure();
    return in;
}

} // namespace tw::sni

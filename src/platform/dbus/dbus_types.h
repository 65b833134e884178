#pragma once

// Container types of D-Bus signatures that Qt does not map by itself; the
// generated proxies include this header.

#include <QDBusObjectPath>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace tw::dbus {

// a{sa{sv}}: interface name -> its properties (ObjectManager).
using InterfaceProperties = QMap<QString, QVariantMap>;
// a{oa{sa{sv}}}: object path -> its interfaces (ObjectManager.GetManagedObjects).
using ManagedObjects = QMap<QDBusObjectPath, InterfaceProperties>;
// aa{sv}: a list of records (power profiles).
using PropertyMapList = QList<QVariantMap>;

// Registers the types above with QtDBus; called by the watches, safe to call again.
void registerTypes();

} // namespace tw::dbus

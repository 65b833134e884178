'''A StatusNotifierWatcher for the tray item's tests: it keeps the names of
the items that register and stands for one tray host, or for none with
the parameter {"host": false}. SetHost(b) makes a host come or go as a
KDE watcher tells it: by signal only.
'''

import dbus

BUS_NAME = 'org.kde.StatusNotifierWatcher'
MAIN_OBJ = '/StatusNotifierWatcher'
MAIN_IFACE = 'org.kde.StatusNotifierWatcher'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary({
        'RegisteredStatusNotifierItems': dbus.Array([], signature='s'),
        'IsStatusNotifierHostRegistered': bool(parameters.get('host', True)),
        'ProtocolVersion': dbus.Int32(0),
    }, signature='sv'))
    mock.AddMethods(MAIN_IFACE, [
        ('RegisterStatusNotifierItem', 's', '',
         f'items = self.Get("{MAIN_IFACE}", "RegisteredStatusNotifierItems")\n'
         'if args[0] not in items:\n'
         '    items.append(args[0])\n'
         f'    self.UpdateProperties("{MAIN_IFACE}", {{"RegisteredStatusNotifierItems": items}})\n'
         f'    self.EmitSignal("{MAIN_IFACE}", "StatusNotifierItemRegistered", "s", [args[0]])'),
        ('RegisterStatusNotifierHost', 's', '', ''),
        ('SetHost', 'b', '',
         f'self.props["{MAIN_IFACE}"]["IsStatusNotifierHostRegistered"] = args[0]\n'
         f'self.EmitSignal("{MAIN_IFACE}", '
         '"StatusNotifierHostRegistered" if args[0] else "StatusNotifierHostUnregistered", "", [])'),
    ])

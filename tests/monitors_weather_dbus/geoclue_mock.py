'''GeoClue2 for the location adapter's tests: the Manager and one Client.

Parameters: "deny" (Start is refused as an access-denied error), "silent"
(Start succeeds but no location follows), "latitude", "longitude".
'''

import dbus
import dbusmock
from dbusmock import MOCK_IFACE

BUS_NAME = 'org.freedesktop.GeoClue2'
MAIN_OBJ = '/org/freedesktop/GeoClue2/Manager'
MAIN_IFACE = 'org.freedesktop.GeoClue2.Manager'
SYSTEM_BUS = True

CLIENT_OBJ = '/org/freedesktop/GeoClue2/Client/1'
CLIENT_IFACE = 'org.freedesktop.GeoClue2.Client'
LOCATION_IFACE = 'org.freedesktop.GeoClue2.Location'


def start_client(client):
    manager = dbusmock.get_object(MAIN_OBJ)
    if manager.gc_deny:
        raise dbus.exceptions.DBusException('Geolocation disabled for this application',
                                            name='org.freedesktop.DBus.Error.AccessDenied')
    client.Set(CLIENT_IFACE, 'Active', True)
    if manager.gc_silent:
        return
    manager.gc_count += 1
    path = f'/org/freedesktop/GeoClue2/Location/{manager.gc_count}'
    manager.AddObject(path, LOCATION_IFACE, {
        'Latitude': dbus.Double(manager.gc_latitude),
        'Longitude': dbus.Double(manager.gc_longitude),
        'Accuracy': dbus.Double(10000.0),
        'Altitude': dbus.Double(0.0),
        'Speed': dbus.Double(-1.0),
        'Heading': dbus.Double(-1.0),
        'Description': '',
    }, [])
    old = client.Get(CLIENT_IFACE, 'Location')
    client.Set(CLIENT_IFACE, 'Location', dbus.ObjectPath(path))
    client.EmitSignal(CLIENT_IFACE, 'LocationUpdated', 'oo', [old, dbus.ObjectPath(path)])


def load(mock, parameters):
    mock.gc_deny = parameters.get('deny', False)
    mock.gc_silent = parameters.get('silent', False)
    mock.gc_latitude = parameters.get('latitude', 48.85661)
    mock.gc_longitude = parameters.get('longitude', 2.35222)
    mock.gc_count = 0
    mock.AddProperties(MAIN_IFACE, {'InUse': False, 'AvailableAccuracyLevel': dbus.UInt32(8)})
    mock.AddMethod(MAIN_IFACE, 'GetClient', '', 'o', f'ret = dbus.ObjectPath("{CLIENT_OBJ}")')
    mock.AddMethod(MAIN_IFACE, 'CreateClient', '', 'o', f'ret = dbus.ObjectPath("{CLIENT_OBJ}")')
    mock.AddObject(CLIENT_OBJ, CLIENT_IFACE, {
        'Location': dbus.ObjectPath('/'),
        'DistanceThreshold': dbus.UInt32(0),
        'TimeThreshold': dbus.UInt32(0),
        'DesktopId': '',
        'RequestedAccuracyLevel': dbus.UInt32(0),
        'Active': False,
    }, [
        ('Start', '', '', 'self.start_client(self)'),
        ('Stop', '', '', f'self.Set("{CLIENT_IFACE}", "Active", False)'),
    ])
    dbusmock.get_object(CLIENT_OBJ).start_client = start_client


@dbus.service.method(MOCK_IFACE, in_signature='b', out_signature='')
def SetDenied(self, deny):
    self.gc_deny = bool(deny)


@dbus.service.method(MOCK_IFACE, in_signature='dd', out_signature='')
def MoveTo(self, latitude, longitude):
    self.gc_latitude = float(latitude)
    self.gc_longitude = float(longitude)

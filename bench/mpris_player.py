#!/usr/bin/python3
# A standard MPRIS player for the benchmarks: it claims
# org.mpris.MediaPlayer2.benchplayer on the session bus and plays one long
# track for as long as it runs. It sends nothing on its own after start-up, so
# whatever the app does while it plays is the app's own work.
#
#   bench/mpris_player.py [title length in characters]   (default 24)
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

ROOT = "org.mpris.MediaPlayer2"
PLAYER = "org.mpris.MediaPlayer2.Player"
PROPS = "org.freedesktop.DBus.Properties"


def title_of(length):
    words = "A song whose title goes on and on past the end of its box "
    return (words * (length // len(words) + 1))[:length].strip()


class Player(dbus.service.Object):
    def __init__(self, bus, title):
        super().__init__(bus, "/org/mpris/MediaPlayer2")
        self.props = {
            ROOT: {
                "Identity": "Bench player",
                "CanQuit": False,
                "CanRaise": False,
                "HasTrackList": False,
                "SupportedUriSchemes": dbus.Array([], signature="s"),
                "SupportedMimeTypes": dbus.Array([], signature="s"),
            },
            PLAYER: {
                "PlaybackStatus": "Playing",
                "LoopStatus": "None",
                "Rate": 1.0,
                "Shuffle": False,
                "Metadata": dbus.Dictionary(
                    {
                        "mpris:trackid": dbus.ObjectPath("/bench/track/1"),
                        "mpris:length": dbus.Int64(3600 * 1000000),
                        "xesam:title": title,
                        "xesam:artist": dbus.Array(["The Bench"], signature="s"),
                        "xesam:album": "Measurements",
                    },
                    signature="sv",
                ),
                "Volume": 1.0,
                "Position": dbus.Int64(0),
                "MinimumRate": 1.0,
                "MaximumRate": 1.0,
                "CanGoNext": True,
                "CanGoPrevious": True,
                "CanPlay": True,
                "CanPause": True,
                "CanSeek": True,
                "CanControl": True,
            },
        }

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.props[interface][name]

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return dbus.Dictionary(self.props.get(interface, {}), signature="sv")

    @dbus.service.method(PROPS, in_signature="ssv")
    def Set(self, interface, name, value):
        self.props[interface][name] = value

    @dbus.service.signal(PROPS, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass

    @dbus.service.method(ROOT)
    def Raise(self):
        pass

    @dbus.service.method(ROOT)
    def Quit(self):
        pass

    @dbus.service.method(PLAYER)
    def PlayPause(self):
        pass

    @dbus.service.method(PLAYER)
    def Play(self):
        pass

    @dbus.service.method(PLAYER)
    def Pause(self):
        pass

    @dbus.service.method(PLAYER)
    def Next(self):
        pass

    @dbus.service.method(PLAYER)
    def Previous(self):
        pass

    @dbus.service.method(PLAYER, in_signature="ox")
    def SetPosition(self, track, position):
        pass


def main():
    length = int(sys.argv[1]) if len(sys.argv) > 1 else 24
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    player = Player(bus, title_of(length))
    name = dbus.service.BusName("org.mpris.MediaPlayer2.benchplayer", bus)
    print("playing", flush=True)
    GLib.MainLoop().run()
    del player, name


if __name__ == "__main__":
    main()

#!/usr/bin/python3
# The tests' stand-in MPRIS player, playing one track whose title is as long
# as the benchmark asks, for as long as it runs. It sends nothing on its own
# after start-up, so whatever the app does meanwhile is the app's own work.
#
#   bench/mpris_player.py [title length in characters]   (default 24)
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "diagnostics_selftest_process"))
from mpris_player import ROOT, Player  # noqa: E402


def title_of(length):
    words = "A song whose title goes on and on past the end of its box "
    return (words * (length // len(words) + 1))[:length].strip()


def main():
    length = int(sys.argv[1]) if len(sys.argv) > 1 else 24
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    player = Player(bus, title_of(length), "The Bench", 3600)
    name = dbus.service.BusName(ROOT + ".benchplayer", bus)
    print("playing", flush=True)
    GLib.MainLoop().run()
    del player, name


if __name__ == "__main__":
    main()

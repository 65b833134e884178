"""What the test walkers share: finding an application on the AT-SPI
registry as a screen reader does, with the patience a loaded machine needs.
"""
import sys
import time

import pyatspi
from gi.repository import GLib

# libatspi gives each call into an application 800 ms by default, too
# little for an application drawing on a loaded machine.
CALL_TIMEOUT_MS = 20000

pyatspi.setTimeout(CALL_TIMEOUT_MS, CALL_TIMEOUT_MS)

# When the registry does not answer libatspi's first question, the list of
# applications stays empty for the life of the process; only a new process
# asks again.
_unanswered = []


def _note_unanswered(domain, level, message, *_):
    if "application list" in message:
        _unanswered.append(message)


GLib.log_set_handler("dbind", GLib.LogLevelFlags.LEVEL_WARNING, _note_unanswered, None)


def find_application(name, seconds):
    """The application called `name`, waiting up to `seconds` for it to
    register. Ends the process when it does not come (status 2) or when the
    registry did not answer (status 5: a new walker may find it)."""
    deadline = time.monotonic() + seconds
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        if _unanswered:
            print(f"the registry did not answer: {_unanswered[0]}", file=sys.stderr)
            sys.exit(5)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.name == name:
                return app
        if time.monotonic() > deadline:
            print(f"no application named {name!r} on the registry", file=sys.stderr)
            sys.exit(2)
        time.sleep(0.2)

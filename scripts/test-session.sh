#!/usr/bin/env bash
# Runs a command inside a session of its own: a private D-Bus session bus and,
# for anything that wants a display, a virtual X server. Tests that need their
# own server or bus still start one themselves.
set -euo pipefail

export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -noreset -nolisten tcp" "$@"

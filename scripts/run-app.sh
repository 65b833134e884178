#!/usr/bin/env bash
# Starts Tarnwick on the current X display, or on a virtual one when there is
# none (so `make run` also works on a headless machine).
set -euo pipefail
app="$1"; shift || true
if [ -n "${DISPLAY:-}" ]; then
  exec "$app" "$@"
fi
echo "run-app: no DISPLAY, so Tarnwick runs on a virtual X server (xvfb-run) and nothing of it will be visible;" \
     "this only shows that it starts and keeps running (its log: ${XDG_STATE_HOME:-$HOME/.local/state}/Tarnwick/tarnwick.log)." \
     "Ctrl-C ends it." >&2
xvfb=(xvfb-run -a -s "-screen 0 1920x1080x24" "$app" "$@")
# Without a session bus D-Bus would start one of its own for the virtual
# display (dbus-launch --autolaunch) that outlives the app: give it a private
# one that ends with it.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && ! [ -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]; then
  exec dbus-run-session -- "${xvfb[@]}"
fi
exec "${xvfb[@]}"

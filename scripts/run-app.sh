#!/usr/bin/env bash
# Starts Tarnwick on the current X display, or on a virtual one when there is
# none (so `make run` also works on a headless machine).
set -euo pipefail
app="$1"; shift || true
if [ -n "${DISPLAY:-}" ]; then
  exec "$app" "$@"
fi
echo "run-app: no DISPLAY; starting Tarnwick on a virtual X server (xvfb-run)." >&2
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$app" "$@"

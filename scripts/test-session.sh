#!/usr/bin/env bash
# Runs a command inside a session of its own: a HOME and XDG folders made for
# the run and removed after it, so that neither the user's settings nor their
# files take part; a private D-Bus session bus that starts none of the
# desktop's services; and, for anything that wants a display, a virtual X
# server. Tests that need their own server or bus still start one themselves.
set -euo pipefail

session=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-tests.XXXXXX")
trap 'rm -rf "$session"' EXIT
mkdir -p "$session/home" "$session/config" "$session/cache" "$session/data" "$session/state" \
         "$session/runtime" "$session/bus/services"
chmod 0700 "$session/runtime"

# A bus that starts none of the desktop's services (test-bus.conf): its one
# service folder is empty.
xml_escaped() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' <<<"$1"; }
cat >"$session/bus/session.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <include>$(xml_escaped "$(cd "$(dirname "$0")" && pwd)/test-bus.conf")</include>
  <servicedir>$(xml_escaped "$session/bus/services")</servicedir>
</busconfig>
EOF

export HOME="$session/home"
export XDG_CONFIG_HOME="$session/config" XDG_CACHE_HOME="$session/cache" XDG_DATA_HOME="$session/data"
export XDG_STATE_HOME="$session/state" XDG_RUNTIME_DIR="$session/runtime"
# What a desktop session hands its programs: its display, bus, sound server,
# session manager and looks. None of it is the tests'.
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER \
      XDG_SESSION_TYPE XDG_SESSION_DESKTOP XDG_CURRENT_DESKTOP DESKTOP_SESSION XDG_SESSION_ID XDG_SEAT \
      PULSE_SERVER PIPEWIRE_REMOTE GTK_MODULES GTK_THEME GDK_SCALE GDK_BACKEND \
      QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR \
      QT_FONT_DPI QT_ACCESSIBILITY QT_LINUX_ACCESSIBILITY_ALWAYS_ON XCURSOR_THEME XCURSOR_SIZE
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

status=0
dbus-run-session --config-file="$session/bus/session.conf" -- \
  xvfb-run -a -s "-screen 0 1920x1080x24 -noreset -nolisten tcp" "$@" || status=$?
exit "$status"

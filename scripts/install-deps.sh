#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tarnwick need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config make
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-qpa-plugins libqt6svg6
  # X11 through xcb
  libxcb1-dev libxcb-xinput-dev libxcb-xfixes0-dev libxcb-shape0-dev libxcb-xtest0-dev
  libxcb-icccm4-dev libxcb-xkb-dev
  # bench/opening: the panel's paints, seen from the X server
  libxcb-damage0-dev
  # camera mirror (GStreamer's V4L2 source is in plugins-good), reverse geocoding
  qt6-multimedia-dev gstreamer1.0-plugins-good libgeocode-glib-dev
  # output volume (PulseAudio or PipeWire's pulse server)
  libpulse-dev
  # calendars, and GIO for desktop files
  libecal2.0-dev evolution-data-server libglib2.0-dev
  # opening a player's desktop entry (gio launch)
  libglib2.0-bin
  # tests: virtual X server, a light window manager, private session buses
  libgtest-dev libgmock-dev xvfb xauth openbox dbus
  # tests: mocked system-bus services (UPower, BlueZ, logind, power profiles, GeoClue, NetworkManager)
  python3-dbusmock
  # the include-direction check
  python3
  # tests: a sound server with a null sink
  pulseaudio pulseaudio-utils
  # tests: a real media player with its MPRIS plugin
  mpv mpv-mpris
  # tests: a media player stand-in on the session bus (the self test's run)
  python3-dbus python3-gi
  # tests (test package): a real AT-SPI registry (at-spi-bus-launcher, at-spi2-registryd) and pyatspi to walk
  # the settings window as a screen reader does
  at-spi2-core python3-pyatspi
  # tests: xmodmap moves a level key to another key code
  x11-xserver-utils
  # tests: another X client that copies (large offers in INCR steps) and pastes
  xclip
  # runtime look
  adwaita-icon-theme fonts-dejavu-core
  # tests: the installed desktop entries and metainfo are validated
  desktop-file-utils appstream
  # make package: the package's dependencies (dpkg-shlibdeps, which CPack finds ELF files for with file)
  dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: these packages are missing: ${missing[*]}; install them once with \`sudo make deps\`, then go on as yourself." >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"

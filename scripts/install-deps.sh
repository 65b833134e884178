#!/usr/bin/env bash
# Installs the Debian packages Tarnwick needs, with apt-get, and never removes
# or replaces one: where a package would have to go, it names the conflict and
# installs nothing.
#
#   install-deps.sh [run|test|package] [--list]
#   install-deps.sh --installed
#
#   run      building and running the app (`make run`, `make install`)
#   test     that and the test tools (`make test`, `make sanitize`); the default
#   package  that of run and the tools of `make package`
#   --list   only prints the packages that are missing, installs nothing
#   --installed  prints the packages this script has installed here and that
#            are still there (from apt's history), one a line, for
#            `apt-get remove --autoremove`
#
# Safe to run again: what is already there is skipped. Needs nothing but bash,
# so it also runs on a fresh system before `make` is there.
set -euo pipefail

set_name=test
list_only=false
for argument in "$@"; do
  case "$argument" in
    run|test|package) set_name="$argument" ;;
    --list) list_only=true ;;
    --installed) set_name=installed ;;
    *) echo "install-deps: unknown argument \"$argument\"; use run, test or package, --list to only list," \
            "or --installed." >&2; exit 2 ;;
  esac
done

# The install line below, as apt's history keeps it.
install_command=(apt-get install -y --no-remove --no-install-recommends)

run_packages=(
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
  # the settings file's JSON reader
  libsimdjson-dev
  # calendars, and GIO for desktop files
  libecal2.0-dev evolution-data-server libglib2.0-dev
  # opening a player's desktop entry (gio launch)
  libglib2.0-bin
  # Unicode properties (emoji sequences in text)
  libicu-dev
  # runtime look; emoji drawn in colour
  adwaita-icon-theme fonts-dejavu-core fonts-noto-color-emoji
  # `make run` without a display: a virtual X server and a session bus of its own
  xvfb xauth dbus-daemon
)

# Test tools. One package (or a few of one kind) per line, each under a
# comment saying which tests need it.
test_packages=(
  # tests: GoogleTest
  libgtest-dev libgmock-dev
  # tests: a light window manager (it becomes the x-window-manager alternative
  # where there was none)
  openbox
  # tests: the panel's window tests also run under xfwm4 (with its compositor) and i3; picom draws shadows
  xfwm4 i3-wm picom
  # tests: the stacking tests also run under icewm and fluxbox, which frame windows override-redirect
  icewm fluxbox
  # tests: mocked system-bus services (UPower, BlueZ, logind, power profiles, GeoClue, NetworkManager)
  python3-dbusmock
  # the include-direction check
  python3
  # tests: pactl, to drive the tests' sound server (the server itself follows below)
  pulseaudio-utils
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
  # tests: a real file manager that takes a tile dragged out of the shelf and copies files to the clipboard
  pcmanfm
  # tests: the file managers of GTK desktops and MATE's, which paste files copied back and take dragged tiles
  thunar caja nautilus
  # tests: the pointer under a Wayland session (headless sway with its XWayland, a virtual pointer)
  sway xwayland libwayland-dev
  # tests: what the Wayland desktop shows (grim), its background (swaybg) and a bar on its top layer (waybar)
  grim swaybg waybar
  # tests: MATE's panel, hiding itself and not
  mate-panel
  # tests: the watcher Cinnamon's panel draws tray items through, which hands it their icon files
  xapp-sn-watcher
  # tests: the installed desktop entries and metainfo are validated
  desktop-file-utils appstream
  # tests: fc-cache, for a font folder newer than its cache
  fontconfig
  # tests: the text tests run once more on Noto's fonts beside DejaVu, as Debian's desktops have them
  fonts-noto-core
)

package_packages=(
  # make package: the package's dependencies (dpkg-shlibdeps, which CPack finds ELF files for with file)
  dpkg-dev file
)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
# What apt-get would remove to install the given packages, on one line.
removals() { awk '$1 == "Remv" { print $2 }' | sort -u | tr '\n' ' '; }
removed_by() { LC_ALL=C apt-get install -s --no-install-recommends "$@" 2>/dev/null | removals; }

# The tests' sound server runs on what the system has: PipeWire's pulse server
# where it is installed, PulseAudio where that is, and where neither is, the
# one that installs without removing a package (PulseAudio conflicts with
# PipeWire's audio set, pipewire-alsa say, as on a GNOME desktop), PulseAudio
# when both do.
sound_server=(pulseaudio)
if installed pipewire-pulse; then
  sound_server=(pipewire-pulse wireplumber)
elif [ "$set_name" = test ] && ! installed pulseaudio && [ -n "$(removed_by pulseaudio)" ] &&
     [ -z "$(removed_by pipewire-pulse wireplumber)" ]; then
  sound_server=(pipewire-pulse wireplumber)
fi

if [ "$set_name" = installed ]; then
  prefix="Commandline: ${install_command[*]} "
  for log in /var/log/apt/history.log*; do
    [ -r "$log" ] || continue
    case "$log" in *.gz) zcat -f -- "$log" ;; *) cat -- "$log" ;; esac
  done | while IFS= read -r line; do
    [ "${line#"$prefix"}" != "$line" ] && printf '%s\n' ${line#"$prefix"}
  done | sort -u | while IFS= read -r p; do
    installed "$p" && printf '%s\n' "$p"
  done
  exit 0
fi

packages=("${run_packages[@]}")
case "$set_name" in
  test) packages+=("${test_packages[@]}" "${sound_server[@]}" "${package_packages[@]}") ;;
  package) packages+=("${package_packages[@]}") ;;
esac

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done

if $list_only; then
  [ ${#missing[@]} -eq 0 ] || printf '%s\n' "${missing[@]}"
  exit 0
fi
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: these packages are missing: ${missing[*]}." >&2
  echo "install-deps: install them once with \`sudo bash scripts/install-deps.sh $set_name\`, then go on as yourself" \
       "(without sudo, an administrator runs that, or \`apt-get install\` with these names)." >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -q
# A dry run first, so that a conflict is named before anything changes.
plan=$(LC_ALL=C apt-get install -s --no-install-recommends "${missing[@]}" 2>&1) || {
  echo "$plan" >&2
  echo "install-deps: apt-get cannot install ${missing[*]} (above); nothing was installed." >&2
  exit 1
}
removed=$(removals <<<"$plan")
if [ -n "$removed" ]; then
  echo "install-deps: apt-get would remove ${removed}to install these packages. Tarnwick's set-up never removes a package." >&2
  for p in "${missing[@]}"; do
    alone=$(removed_by "$p") || true
    [ -z "$alone" ] || echo "install-deps: the conflict: installing $p would remove ${alone% }." >&2
  done
  echo "install-deps: nothing was installed or removed. Remove or replace the conflicting packages yourself" \
       "only if you mean to, then run this again." >&2
  exit 1
fi
# --no-remove: apt refuses, rather than removes, should the plan change meanwhile.
"${install_command[@]}" "${missing[@]}"

#!/usr/bin/env bash
# Starts Tarnwick on the current X display, or on a virtual one when there is
# none (so `make run` also works on a headless machine).
set -euo pipefail
app="$1"; shift || true
if [ -n "${DISPLAY:-}" ]; then
  exec "$app" "$@"
fi
command -v Xvfb >/dev/null || {
  echo "run-app: there is no DISPLAY, and Xvfb, to make a virtual one, is missing: \`sudo bash scripts/install-deps.sh run\` installs it." >&2
  exit 1
}
echo "run-app: no DISPLAY, so Tarnwick runs on a virtual X server (Xvfb) and nothing of it will be visible;" \
     "this only shows that it starts and keeps running (its log: ${XDG_STATE_HOME:-$HOME/.local/state}/Tarnwick/tarnwick.log)." \
     "Ctrl-C ends it." >&2

# Job control: every job gets a process group of its own and the one in the
# foreground gets the terminal, so Ctrl-C reaches the app alone (neither the
# X server, which would end at once and break the app's connection, nor make,
# which would report the end as an interruption). The app ends cleanly on it;
# the X server and the session bus are ended after it.
set -m
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-run.XXXXXX")
server=""
bus=""
watcher=""
# Ends the app first (it ends cleanly on SIGTERM), then its X server and bus.
# Also run when this script is ended by a signal: bash runs it at once, even
# while the app is in the foreground.
cleanup() {
  [ -z "$watcher" ] || kill -- "-$watcher" 2>/dev/null || true
  local app_pid=""
  [ -s "$work/app.pid" ] && app_pid=$(<"$work/app.pid")
  if [ -n "$app_pid" ] && kill -TERM "$app_pid" 2>/dev/null; then
    for _ in $(seq 100); do
      [ -e "/proc/$app_pid" ] && [ "$(cut -d' ' -f3 "/proc/$app_pid/stat" 2>/dev/null)" != Z ] || break
      sleep 0.1
    done
    kill -KILL "$app_pid" 2>/dev/null || true
  fi
  [ -z "$bus" ] || kill "$bus" 2>/dev/null || true
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Where the shell has no terminal (su -l, runuser -l, a service), Ctrl-C ends
# only the shell, or make, and nothing else would tell this run: it ends when
# its parent (make) or the process that started that one goes. Each of these
# is watched through a pidfd (perl is part of every Debian system), which
# sleeps until the process ends. The X server, the bus and the app also get
# SIGTERM should this script itself be killed (setpriv --pdeathsig).
parent_of() { local stat; stat=$(<"/proc/$1/stat") && stat=${stat##*) } && cut -d' ' -f2 <<<"$stat"; }
watched=("$PPID")
grandparent=$(parent_of "$PPID" 2>/dev/null || true)
[ -z "$grandparent" ] || [ "$grandparent" -le 1 ] || watched+=("$grandparent")
(
  perl -e '
    my $wanted = "";
    for my $pid (@ARGV) {
      my $fd = syscall(434, $pid + 0, 0);  # pidfd_open
      exit 1 if $fd < 0;
      open(my $h, "<&=", $fd) or exit 1;
      push @handles, $h;
      vec($wanted, $fd, 1) = 1;
    }
    select(my $ready = $wanted, undef, undef, undef);
    exit 0;' "${watched[@]}" && kill -TERM $$
) </dev/null &
watcher=$!
# Out of the job table: its end, by the cleanup's signal, is no news.
disown "$watcher"

# A cookie only this run knows. The X server takes every cookie in its file,
# whatever display an entry names; the app's file names the display the
# server chose (-displayfd: the first free one, as the server itself finds).
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
: >"$work/server-auth"
xauth -q -f "$work/server-auth" add :0 . "$cookie"
setpriv --pdeathsig TERM -- Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -auth "$work/server-auth" 3>"$work/ready" 2>"$work/xvfb.log" &
server=$!
until [ -s "$work/ready" ]; do
  kill -0 "$server" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "run-app: the virtual X server did not start." >&2; exit 1; }
  sleep 0.1
done
number=$(head -n1 "$work/ready")
export XAUTHORITY="$work/Xauthority"
: >"$XAUTHORITY"
xauth -q -f "$XAUTHORITY" add ":$number" . "$cookie"
export DISPLAY=":$number"

# Without a session bus D-Bus would start one of its own for the virtual
# display (dbus-launch --autolaunch) that outlives the app: give it a private
# one that ends with it.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && ! [ -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]; then
  setpriv --pdeathsig TERM -- dbus-daemon --session --nofork --print-address=3 3>"$work/bus" 2>"$work/bus.log" &
  bus=$!
  until [ -s "$work/bus" ]; do
    kill -0 "$bus" 2>/dev/null || { cat "$work/bus.log" >&2; echo "run-app: the session bus did not start." >&2; exit 1; }
    sleep 0.1
  done
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
  export DBUS_SESSION_BUS_ADDRESS
fi

# Without a runtime folder (su -l, runuser -l) Qt would warn and make one in
# the temporary folder: the run has one of its own.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 0700 "$work/runtime"
  export XDG_RUNTIME_DIR="$work/runtime"
fi

# In the foreground, with the terminal when there is one; its pid noted for
# the cleanup.
status=0
bash -c 'echo "$$" >"$1" && shift && exec setpriv --pdeathsig TERM -- "$@"' run-app "$work/app.pid" "$app" "$@" ||
  status=$?
exit "$status"

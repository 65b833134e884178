# Sourced by the benchmarks: a temporary HOME with default settings, a
# virtual X server and a private session bus of their own, all removed on exit.
bench_tmp=$(mktemp -d /tmp/tarnwick-bench.XXXXXX)
bench_pids=()
bench_cleanup() {
  for pid in "${bench_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$bench_tmp"
}
trap bench_cleanup EXIT

export HOME="$bench_tmp/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"
export XDG_RUNTIME_DIR="$bench_tmp/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

Xvfb -displayfd 3 -screen 0 "${BENCH_SCREEN:-1920x1080}x24" -nolisten tcp 3>"$bench_tmp/display" 2>/dev/null &
bench_pids+=($!)
for _ in $(seq 100); do [ -s "$bench_tmp/display" ] && break; sleep 0.05; done
[ -s "$bench_tmp/display" ] || { echo "bench: the virtual X server did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$bench_tmp/display")"

dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$bench_tmp/bus"
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p "$bench_tmp/bus")
bench_pids+=("$(sed -n 2p "$bench_tmp/bus")")
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

# The programs under test, built beforehand.
bench_build=${BENCH_BUILD:-$bench_root/build/run}
bench_app="$bench_build/src/tarnwick"
bench_probe="$bench_build/bench/tarnwick-bench-probe"
if [ ! -x "$bench_app" ] || [ ! -x "$bench_probe" ]; then
  echo "bench: build first: cmake --build $bench_build --target tarnwick tarnwick-bench-probe" >&2
  exit 1
fi

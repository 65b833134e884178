#!/usr/bin/env bash
# Frames the notch presents while it opens under the pointer, at 1x and 2x
# (QT_SCALE_FACTOR on a screen twice as large), on a virtual X server of its
# own (see opening_probe.cpp).
#   bench/opening/run.sh [openings]   (default 5; BENCH_BUILD=build/run)
# BENCH_MUSIC=<title length> plays a track first (bench/mpris_player.py), so
# that the open player shows it.
# Build first: cmake --build build/run --target tarnwick tarnwick-bench-probe tarnwick-opening-probe
set -euo pipefail
bench_root=$(cd "$(dirname "$0")/../.." && pwd)
openings=${1:-5}
for scale in 1 2; do
  (
    export BENCH_SCREEN="$((1920 * scale))x$((1080 * scale))"
    source "$bench_root/bench/session.sh"
    probe="$bench_build/bench/tarnwick-opening-probe"
    [ -x "$probe" ] || { echo "bench/opening: build first: cmake --build $bench_build --target tarnwick-opening-probe" >&2; exit 1; }
    mkdir -p "$XDG_CONFIG_HOME/tarnwick"
    echo '{"hasCompletedOnboarding": true}' >"$XDG_CONFIG_HOME/tarnwick/defaults.json"
    if [ -n "${BENCH_MUSIC:-}" ]; then
      /usr/bin/python3 "$bench_root/bench/mpris_player.py" "$BENCH_MUSIC" >"$bench_tmp/player.log" 2>&1 &
      bench_pids+=($!)
      for _ in $(seq 100); do grep -q playing "$bench_tmp/player.log" 2>/dev/null && break; sleep 0.05; done
    fi
    QT_SCALE_FACTOR=$scale "$bench_app" >"$bench_tmp/app.log" 2>&1 &
    bench_pids+=($!)
    # The probe waits for the panel, then for it to be still.
    "$probe" "$openings"
  )
done

#!/usr/bin/env bash
# How long the app's main thread freezes while the clipboard or the settings
# file is busy: the round trip of its Diagnostics call (answered on the main
# thread) measured by tarnwick-freeze-probe while one fault is provoked.
#
#   bench/freeze/run.sh hung      an owner that answers TARGETS and never sends
#   bench/freeze/run.sh copies    1000 copies with xclip in a row (FREEZE_STREAMS
#                                 at a time, default 1: owners then vanish
#                                 while they are read)
#   bench/freeze/run.sh history   small copies over a 48 MB clipboard history
#   bench/freeze/run.sh title     a standard MPRIS player offering a track title
#                                 of FREEZE_TITLE characters (default 1000000),
#                                 with the first launch's notch open on it
#
# BENCH_BUILD (default build/run) holds the app; FREEZE_TOOLS the probe and
# the hung owner (default: the first of BENCH_BUILD, build/run and build/dev
# that has the probe), built with
# `cmake --build build/run --target tarnwick-freeze-probe hung_clipboard_owner`.
set -euo pipefail
bench_root=$(cd "$(dirname "$0")/../.." && pwd)
scenario=${1:?usage: run.sh hung|copies|history|title}
if [ -z "${FREEZE_TOOLS:-}" ]; then
  for candidate in ${BENCH_BUILD:+"$BENCH_BUILD"} "$bench_root/build/run" "$bench_root/build/dev"; do
    if [ -x "$candidate/bench/tarnwick-freeze-probe" ]; then FREEZE_TOOLS=$candidate; break; fi
  done
fi
tools=${FREEZE_TOOLS:-${BENCH_BUILD:-$bench_root/build/run}}
probe="$tools/bench/tarnwick-freeze-probe"
hung="$tools/tests/platform_x11_clipboard/hung_clipboard_owner"
[ -x "$probe" ] || { echo "freeze: no probe in $tools: cmake --build $tools --target tarnwick-freeze-probe hung_clipboard_owner" >&2; exit 1; }
if [ "$scenario" = hung ] && [ ! -x "$hung" ]; then
  echo "freeze: no hung owner in $tools: cmake --build $tools --target hung_clipboard_owner" >&2
  exit 1
fi
source "$bench_root/bench/session.sh"
command -v xclip >/dev/null || { echo "freeze: xclip is needed" >&2; exit 1; }

mkdir -p "$XDG_CONFIG_HOME/tarnwick"
if [ "$scenario" = history ]; then
  # Fifty texts of just under 1 MiB each, as fifty large copies leave them.
  python3 - "$XDG_CONFIG_HOME/tarnwick/defaults.json" <<'PY'
import json, sys
texts = [("%02d " % i) + "x" * (1000 * 1000) for i in range(50)]
json.dump({"hasCompletedOnboarding": True, "didMigrateFromQuillfen": True, "clipboardTextHistory": texts},
          open(sys.argv[1], "w"), indent=4)
PY
elif [ "$scenario" = title ]; then
  /usr/bin/python3 "$bench_root/bench/mpris_player.py" "${FREEZE_TITLE:-1000000}" >"$bench_tmp/player.log" 2>&1 &
  bench_pids+=($!)
  for _ in $(seq 200); do grep -q playing "$bench_tmp/player.log" 2>/dev/null && break; sleep 0.05; done
  grep -q playing "$bench_tmp/player.log" || { echo "freeze: the MPRIS player did not start:" >&2; cat "$bench_tmp/player.log" >&2; exit 1; }
else
  echo '{"hasCompletedOnboarding": true}' >"$XDG_CONFIG_HOME/tarnwick/defaults.json"
fi

"$bench_app" >"$bench_tmp/app.log" 2>&1 &
bench_pids+=($!)
# Up once it answers.
for _ in $(seq 600); do "$probe" 0 >/dev/null 2>&1 && break; sleep 0.1; done
"$probe" 3 "idle"

case "$scenario" in
  hung)
    "$probe" 25 "hung owner" &
    measuring=$!
    sleep 1
    "$hung" < <(sleep 60) >/dev/null &
    bench_pids+=($!)
    wait "$measuring"
    ;;
  copies)
    "$probe" 600 "1000 copies" &
    measuring=$!
    bench_pids+=("$measuring")
    streams=${FREEZE_STREAMS:-1}
    copying=()
    for s in $(seq "$streams"); do
      (for i in $(seq $((1000 / streams))); do echo "copy $s.$i" | xclip -selection clipboard -i; done) &
      copying+=($!)
    done
    wait "${copying[@]}"
    sleep 1
    kill -TERM "$measuring" 2>/dev/null || true
    wait "$measuring" || true
    ;;
  history)
    "$probe" 22 "copies over a 48 MB history" &
    measuring=$!
    for i in $(seq 10); do sleep 2; echo "small copy $i" | xclip -selection clipboard -i; done
    wait "$measuring"
    ;;
  title)
    "$probe" 10 "a ${FREEZE_TITLE:-1000000}-character title"
    ;;
  *) echo "freeze: unknown scenario $scenario" >&2; exit 2 ;;
esac

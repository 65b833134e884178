#!/usr/bin/env bash
# Resident memory of images (image_memory.cpp): a 5000 × 5000 PNG cover
# decoded whole (as before) and at the size the notch draws, then COPIES
# (default 40) distinct PNG copies of about 2 MB into the clipboard history
# and clearing it. Each measure runs in a process of its own.
#   bash bench/memory/run.sh [build folder]
set -euo pipefail
bench_root="$(cd "$(dirname "$0")/../.." && pwd)"
BENCH_BUILD="$(cd "${1:-$bench_root/build/run}" && pwd)"
# shellcheck source=bench/session.sh
source "$bench_root/bench/session.sh"
program="$bench_build/bench/tarnwick-image-memory"
[ -x "$program" ] || { echo "bench: build first: cmake --build $bench_build --target tarnwick-image-memory" >&2; exit 1; }
cover="$bench_tmp/cover.png"
"$program" --make-artwork "$cover"
echo "== a player's 5000 × 5000 cover ($(stat -c %s "$cover") bytes)"
"$program" --artwork "$cover" --full
"$program" --artwork "$cover"
echo "== ${COPIES:-40} image copies"
"$program" --clipboard "${COPIES:-40}"

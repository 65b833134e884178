#!/usr/bin/env bash
# Frame costs of the view layer at 1x and 2x (see view_bench.cpp): a change
# frame, an animation frame and a frame of a scrolling title, against a plain
# QPainter fill of the same area in the same run, and an opening of the
# notch's root view with the refreshes of a 60 Hz display it would fill, and
# the openings and change frames once more with the accessible tree exposed.
#   bench/view/run.sh [frames]        (BENCH_BUILD=build/run)
# The program is built with the rest: cmake --build build/run --target tarnwick-view-bench
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BENCH_BUILD:-$root/build/run}"
bench="$build/bench/tarnwick-view-bench"
if [ ! -x "$bench" ]; then
  echo "bench/view: build first: cmake --build $build --target tarnwick-view-bench" >&2
  exit 1
fi
exec "$bench" "${1:-200}"

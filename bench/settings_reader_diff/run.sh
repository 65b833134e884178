#!/bin/sh
# A differential run of the settings reader against Python's strict json
# module: generated settings files of 0.5-30 MB, with defects among them
# (nesting past any reader's depth, half surrogate pairs, keys the app does
# not know, bytes that are not UTF-8, bad escapes, cut files, ...). Prints
# the counts of files read, set aside and read with some values at their
# defaults, and every file where the two readers disagree.
#
#   bench/settings_reader_diff/run.sh [files] [seed]    (default 200, 1;
#                                        BENCH_BUILD=build/dev)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BENCH_BUILD:-build/dev}
verdict="$root/$build/bench/tarnwick-settings-verdict"
[ -x "$verdict" ] || { echo "build $verdict first (cmake --build $build --target tarnwick-settings-verdict)" >&2; exit 1; }
exec python3 "$here/diff.py" "$verdict" "${1:-200}" "${2:-1}"

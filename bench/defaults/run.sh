#!/bin/sh
# The cost of 100 writes to a defaults file holding a large clipboard history,
# before (every write parses and rewrites the whole file) and after (parsed
# object kept, writes coalesced into one). Usage: bench/defaults/run.sh
# [writes] [history MiB] [git revision of "before"]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
writes=${1:-100}
mib=${2:-20}
before=${3:-01cae8a}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

qt=$(pkg-config --cflags --libs Qt6Core)
mkdir -p "$work/old/platform/linux"
git -C "$root" show "$before:src/platform/json_defaults_store.h" >"$work/old/platform/json_defaults_store.h"
# The bench includes the store from where it stands now.
cp "$work/old/platform/json_defaults_store.h" "$work/old/platform/linux/"
git -C "$root" show "$before:src/platform/json_defaults_store.cpp" >"$work/old/json_defaults_store.cpp"
# shellcheck disable=SC2086
c++ -std=c++20 -O2 -fPIC -DTW_BENCH_OLD_STORE -I"$work/old" -I"$root/src" "$here/bench_defaults.cpp" \
    "$work/old/json_defaults_store.cpp" "$root/src/platform/main_queue.cpp" "$root/src/platform/defaults_store.cpp" \
    "$root/src/platform/stored_text.cpp" $qt -o "$work/before"
# shellcheck disable=SC2086
c++ -std=c++20 -O2 -fPIC -I"$root/src" "$here/bench_defaults.cpp" "$root/src/platform/linux/json_defaults_store.cpp" \
    "$root/src/platform/linux/settings_file_reader.cpp" "$root/src/platform/linux/defaults_file_copy.cpp" \
    "$root/src/platform/linux/defaults_file_writer.cpp" "$root/src/platform/linux/save_failure_retry.cpp" \
    "$root/src/platform/linux/broken_file_aside.cpp" "$root/src/platform/stored_text.cpp" "$root/src/platform/defaults_store.cpp" \
    "$root/src/platform/linux/owner_lock_file.cpp" "$root/src/platform/whole_file_write.cpp" \
    "$root/src/platform/main_queue.cpp" "$root/src/platform/qt/qt_main_queue.cpp" $qt -lsimdjson -o "$work/after"

echo "before ($before): $("$work/before" "$work/before.json" "$writes" "$mib")"
echo "after  (this tree): $("$work/after" "$work/after.json" "$writes" "$mib")"

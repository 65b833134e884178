#!/usr/bin/env bash
# A burst of small downloads onto a long shelf (burst_bench.cpp, optimised):
# the longest main-thread stall, the main thread's CPU time per file and the
# number of announcements for BURST_FILES (default 1000) files onto shelves
# of the sizes given (default 0 and 2000), then how long a quit takes while
# QUIT_FILES (default 10000) are being shelved. Prints the load average first.
#   bash bench/burst/run.sh [source-root] [shelf sizes…]
# The source root defaults to this checkout; give an older revision's root
# (from `git archive <rev> src | tar -x -C <dir>`) to measure its shelf and
# watchers with the same benchmark.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
src="$(cd "${1:-$here/../..}" && pwd)/src"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(0 2000)
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# The platform's files by name, wherever the tree keeps them (an older one
# has not all of them, or has them in other folders).
platform_sources() { for name in "$@"; do find "$src/platform" -name "$name.cpp"; done; }
libexec="$(qmake6 -query QT_INSTALL_LIBEXECS 2>/dev/null || echo /usr/lib/qt6/libexec)"
flags="$(pkg-config --cflags Qt6Gui) -fPIC -std=c++20 -O2 -DNDEBUG -DTARNWICK_APP_ID=\\\"app.tarnwick.Tarnwick\\\" -I$src"
for h in "$src"/shelf/folder_catcher.h "$src"/shelf/download_watcher.h "$src"/shelf/shelf_manager.h \
    "$src"/core/settings.h; do
    "$libexec/moc" -I"$src" "$h" -o "$out/moc_$(basename "$h" .h).cpp"
done
printf '%s\n' "$here/burst_bench.cpp" "$src"/shelf/{folder_catcher,download_watcher,shelf_manager,shelf_item,shelf_names,shelf_thumbnails,clipboard_snapshot}.cpp \
    "$src"/core/{settings,settings_keys,option_types,diagnostic_log,escaped_controls,standard_folders}.cpp \
    "$out"/moc_*.cpp |
    cat - <(find "$src/core" -name desktop_applications.cpp) \
        <(platform_sources main_queue qt_main_queue notification_center number_kind file_facts inotify_folder_watch \
            native_names json_defaults_store json_file_members json_text_index stored_json_string settings_file_reader \
            stored_text defaults_store whole_file_write owner_lock_file local_file_ops folder_entries file_bookmarks \
            bookmarks clipboard) |
    # An older tree has not all of these files yet.
    while read -r f; do [ ! -f "$f" ] || echo "$f"; done |
    xargs -P 4 -I{} sh -c 'g++ '"$flags"' -c "$1" -o "$2/$(echo "$1" | md5sum | cut -c1-12).o"' _ {} "$out"
# shellcheck disable=SC2046
g++ "$out"/*.o -o "$out/burst_bench" $(pkg-config --libs Qt6Gui) -lsimdjson
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
for size in "${sizes[@]}"; do
    echo "== ${BURST_FILES:-1000} files onto a shelf of $size"
    "$out/burst_bench" --files "${BURST_FILES:-1000}" --shelf "$size"
done
echo "== quit while ${QUIT_FILES:-10000} files are being shelved onto a shelf of 2000"
timeout "${QUIT_TIMEOUT:-300}" "$out/burst_bench" --files "${QUIT_FILES:-10000}" --shelf 2000 --quit ||
    echo "(ended with status $?)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"

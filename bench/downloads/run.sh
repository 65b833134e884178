#!/usr/bin/env bash
# Builds and runs the download-delay benchmark: a large file is written into
# Downloads for [seconds] while a small one is completed beside it; prints how
# long after its completion the small one was announced and how often the
# main thread woke meanwhile.
#   bash bench/downloads/run.sh [seconds] [source-root]
# The source root defaults to this checkout; give an older revision's root
# (from `git archive <rev> src | tar -x -C <dir>`) to measure its watchers
# with the same benchmark.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
seconds="${1:-10}"
src="$(cd "${2:-$here/../..}" && pwd)/src"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# The platform's files by name, wherever the tree keeps them (an older one
# has not all of them, or has them in other folders).
platform_sources() { for name in "$@"; do find "$src/platform" -name "$name.cpp"; done; }
libexec="$(qmake6 -query QT_INSTALL_LIBEXECS 2>/dev/null || echo /usr/lib/qt6/libexec)"
flags="$(pkg-config --cflags Qt6Gui) -fPIC -std=c++20 -O2 -DNDEBUG -DTARNWICK_APP_ID=\\\"app.tarnwick.Tarnwick\\\" -I$src"
for h in "$src"/shelf/folder_catcher.h "$src"/shelf/download_watcher.h "$src"/core/settings.h; do
    "$libexec/moc" -I"$src" "$h" -o "$out/moc_$(basename "$h" .h).cpp"
done
printf '%s\n' "$here/download_delay.cpp" "$src"/shelf/folder_catcher.cpp "$src"/shelf/download_watcher.cpp \
    "$src"/core/settings.cpp "$src"/core/settings_keys.cpp "$src"/core/option_types.cpp \
    "$src"/core/diagnostic_log.cpp "$src"/core/escaped_controls.cpp "$src"/core/standard_folders.cpp \
    "$out"/moc_*.cpp |
    cat - <(find "$src/core" -name desktop_applications.cpp) \
        <(platform_sources main_queue qt_main_queue notification_center number_kind defaults_store stored_text \
            file_facts local_file_ops folder_entries whole_file_write inotify_folder_watch native_names) |
    xargs -P 4 -I{} sh -c 'g++ '"$flags"' -c "$1" -o "$2/$(echo "$1" | md5sum | cut -c1-12).o"' _ {} "$out"
# shellcheck disable=SC2046
g++ "$out"/*.o -o "$out/download_delay" $(pkg-config --libs Qt6Gui)
"$out/download_delay" "$seconds"

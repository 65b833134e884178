#!/usr/bin/env bash
# Builds and runs the view benchmark: build + layout + paint of a tree like
# the open notch at 1x and 2x, as a ratio to a plain QPainter fill of the
# same area in the same run.
#   bash bench/view/run.sh [frames] [source-root]
# The source root defaults to this checkout; give an older revision's root
# (from `git archive <rev> src | tar -x -C <dir>`) to measure its view layer
# with the same benchmark. BENCH_KEEP=<dir> keeps the built binary there.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
frames="${1:-200}"
src="$(cd "${2:-$here/../..}" && pwd)/src"
out="${BENCH_KEEP:-$(mktemp -d)}"
mkdir -p "$out"
[ -z "${BENCH_KEEP:-}" ] && trap 'rm -rf "$out"' EXIT
libexec="$(qmake6 -query QT_INSTALL_LIBEXECS 2>/dev/null || echo /usr/lib/qt6/libexec)"
flags="$(pkg-config --cflags Qt6Widgets Qt6Svg) -fPIC -std=c++20 -O2 -DNDEBUG -I$src"
for h in "$src"/ui/*.h; do
    if grep -q Q_OBJECT "$h"; then "$libexec/moc" -I"$src" "$h" -o "$out/moc_$(basename "$h" .h).cpp"; fi
done
"$libexec/rcc" -name symbols "$src/ui/symbols/symbols.qrc" -o "$out/qrc_symbols.cpp"
printf '%s\n' "$here/view_bench.cpp" "$src"/ui/*.cpp "$src"/ui/symbols/*.cpp "$src/platform/main_queue.cpp" \
    "$out"/moc_*.cpp "$out/qrc_symbols.cpp" |
    xargs -P "$(nproc)" -I{} sh -c 'g++ '"$flags"' -c "$1" -o "$2/$(echo "$1" | md5sum | cut -c1-12).o"' _ {} "$out"
# shellcheck disable=SC2046
g++ "$out"/*.o -o "$out/view_bench" $(pkg-config --libs Qt6Widgets Qt6Svg)
"$out/view_bench" "$frames"

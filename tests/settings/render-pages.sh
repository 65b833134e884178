#!/usr/bin/env bash
# Renders every settings page offscreen at 1x and 2x, on Fusion's light and
# dark palettes and at a 14 pt font, into one folder per look:
#   tests/settings/render-pages.sh <build dir> <output dir>
set -euo pipefail
build=${1:?build dir}
out=${2:?output dir}
for scale in 1 2; do
    for look in light dark 14pt; do
        dir="$out/${look}-${scale}x"
        mkdir -p "$dir"
        dark=0 points=0
        [[ $look == dark ]] && dark=1
        [[ $look == 14pt ]] && points=14
        QT_QPA_PLATFORM=offscreen QT_STYLE_OVERRIDE=Fusion QT_SCALE_FACTOR=$scale TW_RENDER_DIR="$dir" \
            TW_RENDER_DARK=$dark TW_RENDER_POINT_SIZE=$points \
            "$build/tests/settings/test_settings" --gtest_filter='SettingsWindowPictures.EveryPageShowsWhatItHolds' \
            >/dev/null
    done
done
echo "pictures in $out"

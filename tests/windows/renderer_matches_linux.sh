#!/usr/bin/env bash
# The Windows renderer under Wine and the Linux renderer, on the same files
# with the same settings, in HQ and in Live, at 44.1, 48 and 96 kHz:
#  - their outputs differ by no more than the float's rounding;
#  - the pictures of the editor they draw (--snapshot) agree, texts
#    included, within the two systems' glyph rasterising.
#   renderer_matches_linux.sh WINDOWS_RENDER.exe LINUX_RENDER
set -euo pipefail
windows_render=$(realpath "$1") linux_render=${2:+$(realpath -m "$2")}
source "$(dirname "$0")/own_wine_prefix.sh"
source "$(dirname "$0")/../common/audio_difference.sh"
[ -x "$linux_render" ] || skip "no Linux renderer was given to compare with"
command -v sox >/dev/null || skip "sox is not installed"
command -v compare >/dev/null || skip "ImageMagick is not installed"
cd "$work"   # relative names: the same file for both systems

# The two builds may differ by a few float roundings (vector widths, the
# math libraries): float_rounding_db.
# Glyph edges rasterise a little differently (FreeType's outlines against
# GDI's): at most 1 % root-mean-square over the picture, and at most one
# pixel in a thousand off by more than a fifth. Texts at another size or
# place are far beyond both (5 % and 0.7 % with Windows' own line spacing).
picture_rmse=0.01
picture_pixels_off=576   # of 960 x 600

failed=0
fail() { echo "  $*"; failed=1; }
for rate in 44100 48000 96000; do
    # A pitched tone with overtones, soft-clipped, over noise: every part
    # of the engine has something to do.
    sox -n -r "$rate" -c 2 -b 24 "in-$rate.wav" synth 2 sawtooth 110 sawtooth 165 synth pinknoise mix \
        gain -3 overdrive 8 gain -6 fade 0.05 2 0.1
    for quality in hq live; do
        settings=(--quality "$quality" --amount 70 --shape 40 --restore 50 --point 300,1.5,1 --quiet)
        for system in linux windows; do
            render=("$linux_render")
            [ "$system" = windows ] && render=(wine "$windows_render")
            "${render[@]}" "${settings[@]}" "in-$rate.wav" "$system.wav" --snapshot "$system.png" 2>"$system.log" \
                || { cat "$system.log"; fail "the $system renderer failed"; continue 2; }
        done

        difference=$(difference_db linux.wav windows.wav)
        # compare's status says only whether the pictures differ at all.
        rmse=$( (compare -metric RMSE linux.png windows.png null: 2>&1 || true) | sed 's/.*(\(.*\)).*/\1/')
        off=$(compare -metric AE -fuzz 20% linux.png windows.png null: 2>&1 || true)
        echo "$rate Hz, $quality: largest difference $difference dB; pictures $rmse RMSE, $off pixels off"
        at_most_db "$difference" "$float_rounding_db" \
            || fail "the outputs differ by more than $float_rounding_db dB"
        awk -v r="$rmse" -v limit="$picture_rmse" -v n="$off" -v most="$picture_pixels_off" \
            'BEGIN { exit !(r + 0 <= limit && n + 0 <= most) }' \
            || fail "the pictures differ by more than $picture_rmse RMSE or $picture_pixels_off pixels"
    done
done
exit "$failed"

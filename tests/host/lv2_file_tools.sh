#!/usr/bin/env bash
# The LV2 in the tools scripts put a plug-in on a file with: ffmpeg's lv2
# filter and lilv's lv2apply, the parameters set on their control ports
# (Live or HQ, Amount 60). Both give what vantrel-render gives with --raw
# (neither compensates the latency), to float rounding: ffmpeg in its own
# frames, lv2apply running one frame at a time, as --block 1 does. The file
# is as long as no block divides. Exit 77 (skipped) without the tools.
#   lv2_file_tools.sh LV2_FOLDER URI RENDER
set -euo pipefail
folder="$1" uri="$2" render="$3"
skip() { echo "skipped: $*"; exit 77; }
source "$(dirname "$0")/../common/audio_difference.sh"
[ -z "${VANTREL_SKIP_REASON:-}" ] || skip "$VANTREL_SKIP_REASON"
for tool in ffmpeg lv2apply sox; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-lv2-tools-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
export LV2_PATH="$folder"

sox -n -r 48000 -c 2 -b 32 -e floating-point in.wav synth 59257s sawtooth 110 sawtooth 165 synth pinknoise mix gain -9

failed=0
same() {   # same WHAT FILE REFERENCE
    local difference
    difference=$(difference_db "$2" "$3")
    echo "$1: largest difference $difference dB"
    at_most_db "$difference" "$float_rounding_db" \
        || { echo "  more than $float_rounding_db dB"; failed=1; }
}

# ffmpeg's filter options take the URI's colons escaped.
escaped_uri=${uri//:/\\\\:}
for quality in 0 1; do
    name=$([ "$quality" = 0 ] && echo live || echo hq)
    "$render" --quiet --quality "$name" --amount 60 --raw in.wav "render-$name.wav"
    "$render" --quiet --quality "$name" --amount 60 --raw --block 1 in.wav "render-$name-by-frame.wav"

    ffmpeg -hide_banner -loglevel error -y -i in.wav -af "lv2=p=$escaped_uri:c=amount=60|quality=$quality" \
           -c:a pcm_f32le "ffmpeg-$name.wav" \
        || { echo "ffmpeg could not run the plug-in"; failed=1; continue; }
    same "ffmpeg, $name" "ffmpeg-$name.wav" "render-$name.wav"

    # lv2apply writes in the input's format: 32-bit float here.
    lv2apply -i in.wav -o "lv2apply-$name.wav" -c amount 60 -c quality "$quality" "$uri" \
        || { echo "lv2apply could not run the plug-in"; failed=1; continue; }
    same "lv2apply, $name" "lv2apply-$name.wav" "render-$name-by-frame.wav"
done
exit "$failed"

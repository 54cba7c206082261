#!/usr/bin/env bash
# GStreamer's lv2 elements (gst-plugins-bad): Vantrel is among them and,
# in a pipeline from a WAV file to a WAV file, in Live at Amount 60 set as
# the element's properties, gives what vantrel-render gives in Live with
# --raw (GStreamer does not compensate the latency), to float rounding.
# GStreamer starts every switch port off whatever its default, so the
# pipeline sets Auto gain as the renderer has it. Exit 77 (skipped)
# without GStreamer's tools or its lv2 plug-in.
#   gstreamer_element.sh LV2_FOLDER RENDER
set -euo pipefail
folder="$1" render="$2"
skip() { echo "skipped: $*"; exit 77; }
source "$(dirname "$0")/../common/audio_difference.sh"
[ -z "${VANTREL_SKIP_REASON:-}" ] || skip "$VANTREL_SKIP_REASON"
for tool in gst-launch-1.0 gst-inspect-1.0 sox; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-gstreamer-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
# A registry of its own: GStreamer's cache would keep what it found of an
# older build.
export LV2_PATH="$folder" GST_REGISTRY="$work/registry.bin"
gst-inspect-1.0 lv2 >/dev/null 2>&1 || skip "GStreamer's lv2 plug-in is not installed"
element=vantrel-audio-plugins-vantrel
gst-inspect-1.0 "$element" >inspect.log 2>&1 || { echo "GStreamer lists no element $element:"; gst-inspect-1.0 lv2 | grep -i vantrel; exit 1; }

sox -n -r 48000 -c 2 -b 32 -e floating-point in.wav synth 59257s sawtooth 110 sawtooth 165 synth pinknoise mix gain -9
"$render" --quiet --quality live --amount 60 --raw in.wav expected.wav
gst-launch-1.0 -q filesrc location=in.wav ! wavparse ! audioconvert \
    ! "$element" quality=0 amount=60 autoGain=true \
    ! audioconvert ! audio/x-raw,format=F32LE ! wavenc ! filesink location=gstreamer.wav \
    || { echo "the pipeline failed"; exit 1; }

difference=$(difference_db gstreamer.wav expected.wav)
echo "GStreamer's $element: largest difference $difference dB"
at_most_db "$difference" "$float_rounding_db"

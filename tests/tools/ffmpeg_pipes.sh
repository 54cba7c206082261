#!/usr/bin/env bash
# The renderer between two ffmpegs, as the README gives it for formats it
# does not read or write itself: M4A in, M4A out. The middle stage's output
# equals a file render of the same decoded audio, byte for byte, and the
# M4A it ends in decodes to the input's length, rate and channels.
set -euo pipefail
render="$1"
for tool in ffmpeg ffprobe sox; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

sox -n -r 44100 -c 2 -b 24 tone.wav synth 4 sawtooth 110 sine 440 gain -10
ffmpeg -v error -i tone.wav -c:a aac -b:a 160k in.m4a

ffmpeg -v error -i in.m4a -f wav - | "$render" --amount 60 - - 2>said.txt | tee middle.wav | ffmpeg -v error -f wav -i - out.m4a
grep -q '^wrote -$' said.txt || { echo "no summary on stderr:"; cat said.txt; exit 1; }

ffmpeg -v error -i in.m4a decoded.wav
"$render" --amount 60 decoded.wav file.wav >/dev/null
cmp middle.wav file.wav || { echo "the piped render differs from the file render"; exit 1; }

describe() { ffprobe -v error -show_entries stream=sample_rate,channels -show_entries format=duration -of csv=p=0 "$1" | paste -sd, -; }
read -r in_rate in_channels in_duration <<< "$(describe in.m4a | tr ',' ' ')"
read -r out_rate out_channels out_duration <<< "$(describe out.m4a | tr ',' ' ')"
echo "in: $in_rate Hz, $in_channels channels, $in_duration s; out: $out_rate Hz, $out_channels channels, $out_duration s"
[ "$in_rate" = "$out_rate" ] && [ "$in_channels" = "$out_channels" ] || { echo "rate or channels changed"; exit 1; }
# AAC pads each encoding with a frame of its own: within 50 ms.
awk -v a="$in_duration" -v b="$out_duration" 'BEGIN { d = a - b; exit !(d < 0.05 && d > -0.05) }' \
    || { echo "the length changed"; exit 1; }

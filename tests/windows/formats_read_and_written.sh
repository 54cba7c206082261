#!/usr/bin/env bash
# The Windows renderer reads and writes every format the Linux one does,
# with the same library and codecs: MP3, Ogg Vorbis and Opus made by ffmpeg
# render, and each format it writes decodes with ffmpeg to the input's
# length, rate and channels.
#   formats_read_and_written.sh WINDOWS_RENDER.exe
set -euo pipefail
render=$(realpath "$1")
source "$(dirname "$0")/own_wine_prefix.sh"
command -v ffmpeg >/dev/null || skip "ffmpeg is not installed"
cd "$work"

ffmpeg -nostdin -loglevel error -f lavfi -i 'sine=440:d=2:sample_rate=48000' -ac 2 -c:a pcm_s24le tone.wav
failed=0
fail() { echo "  $*"; failed=1; }
for codec in libmp3lame:in.mp3 libvorbis:in.ogg libopus:in.opus; do
    ffmpeg -nostdin -loglevel error -i tone.wav -c:a "${codec%%:*}" "${codec#*:}"
    wine "$render" --amount 60 "${codec#*:}" "out-${codec#*:}.wav" >said.txt 2>&1 || { cat said.txt; fail "${codec#*:} did not render"; continue; }
    grep -q '2.00 s, 48000 Hz, 2 channels' said.txt || { cat said.txt; fail "${codec#*:} rendered at another length"; }
done
for output in out.wav out.aiff out.flac out.mp3 out.ogg out.opus; do
    wine "$render" --amount 60 --quiet tone.wav "$output" 2>said.txt || { cat said.txt; fail "$output could not be written"; continue; }
    decoded=$(ffmpeg -nostdin -loglevel error -i "$output" -f f32le - | wc -c)
    shape=$(ffprobe -v error -show_entries stream=sample_rate,channels -of csv=p=0 "$output")
    echo "$output: $shape, $((decoded / 8)) frames"
    [ "$decoded" = $((96000 * 8)) ] && [ "$shape" = "48000,2" ] || fail "$output decodes as $shape, $((decoded / 8)) frames"
done
exit "$failed"

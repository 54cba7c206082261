#!/usr/bin/env bash
# On Windows too, '-' carries the audio through stdin and stdout byte for
# byte (both are made binary: text mode would turn line ends into two bytes
# and stop at a Ctrl-Z), with the summary on stderr: the piped render is
# the file render's file.
#   pipes_carry_the_audio.sh WINDOWS_RENDER.exe
set -euo pipefail
render=$(realpath "$1")
source "$(dirname "$0")/own_wine_prefix.sh"
command -v sox >/dev/null || skip "sox is not installed"
cd "$work"

sox -n -r 48000 -c 2 -b 24 in.wav synth 2 sawtooth 110 synth pinknoise mix gain -6
settings=(--quality live --amount 70)
wine "$render" "${settings[@]}" --quiet in.wav file.wav
wine "$render" "${settings[@]}" - - < in.wav > piped.wav 2> said.txt
cmp file.wav piped.wav || { echo "the piped render differs from the file render"; exit 1; }
grep -q 'wrote -' said.txt || { echo "no summary on stderr:"; cat said.txt; exit 1; }
echo "the piped render is the file render's file"

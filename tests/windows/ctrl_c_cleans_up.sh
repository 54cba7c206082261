#!/usr/bin/env bash
# Ctrl-C in the middle of a render on Windows removes the file being
# written and ends with the status Windows gives a program Ctrl-C ended,
# as SIGINT does on Linux. Wine hands a SIGINT to a console program as
# Ctrl-C (its other console events have no signal to come from here).
#   ctrl_c_cleans_up.sh WINDOWS_RENDER.exe
set -euo pipefail
render=$(realpath "$1")
source "$(dirname "$0")/own_wine_prefix.sh"
command -v sox >/dev/null || skip "sox is not installed"
cd "$work"

# Long enough that the render is still going when Ctrl-C comes.
sox -n -r 48000 -c 2 -b 16 long.wav synth 1800 pinknoise
wine "$render" --quiet long.wav out.wav &
wine_pid=$!

pending=""
for _ in $(seq 100); do
    pending=$(find . -maxdepth 1 -name 'out_temp*' -print -quit)
    [ -n "$pending" ] && break
    sleep 0.1
done
[ -n "$pending" ] || { echo "the render never began writing"; exit 1; }

# The Windows program is the process whose command line names it.
kill -INT "$(pgrep -f -n "$render --quiet long.wav")"
status=0
wait "$wine_pid" || status=$?

failed=0
# 0xC000013A, STATUS_CONTROL_C_EXIT, as Wine hands it on: its low byte.
[ "$status" -eq 58 ] || { echo "ended with status $status, not Ctrl-C's"; failed=1; }
left=$(find . -maxdepth 1 -name 'out*')
[ -z "$left" ] || { echo "left behind: $left"; failed=1; }
exit "$failed"

#!/usr/bin/env bash
# The LV2 editor in jalv.gtk3 (its UI embedded by suil) under a virtual
# display, its window resized by the host to shapes other than 1.6 : 1 and
# back: each time the whole canvas must show, its corners inside the window,
# at the largest scale that fits, the rest filled with the theme's ground.
# The canvas is found in a screenshot by its frame: the light theme's paper
# ground (#ECEBE6) fills the editor's area, and the Bypass button (top right)
# and the theme switch (bottom right) are drawn in ink (#0C0C0B).
# Exit 77 (skipped) where JACK, jalv.gtk3 or a virtual display cannot run.
set -u
bundle_dir="$1"
uri="$2"

source "$(dirname "$0")/app_in_display.sh"
require_tools jackd jack_wait jalv.gtk3 xvfb-run xdotool import convert python3

work="$HOME"
start_jack_server

xvfb-run -a -s "-screen 0 2000x1200x24" bash -c '
    bundle_dir="$1"; uri="$2"; work="$3"; check="$4"
    LD_PRELOAD="${VANTREL_HOST_PRELOAD:-}" LV2_PATH="$bundle_dir" jalv.gtk3 --jack-name vantrel-ui "$uri" >"$work/jalv.log" 2>&1 &
    pid=$!
    wid=$(timeout 20 xdotool search --sync --name "^Vantrel" | head -n 1)
    [ -n "$wid" ] || { echo "skipped: jalv.gtk3 showed no window"; cat "$work/jalv.log"; kill "$pid"; exit 77; }
    status=0
    sleep 1   # the editor settles in its window, as before any user can act
    # The first size is smaller than the one jalv opens at (the editor and
    # jalv'"'"'s menu bar): the first shrink must work as well as any later one.
    for size in 960x600 1000x1000 1200x600 1800x1000 960x600 1000x1000 1200x750 960x600; do
        xdotool windowsize "$wid" "${size%x*}" "${size#*x}"
        sleep 1.5
        import -window "$wid" "$work/shot.png"
        python3 "$check" "$work/shot.png" "$size" || status=1
    done
    kill "$pid"; wait "$pid" 2>/dev/null
    exit $status
' _ "$bundle_dir" "$uri" "$work" "$(dirname "$0")/editor_in_window.py"

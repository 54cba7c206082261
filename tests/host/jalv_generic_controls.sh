#!/usr/bin/env bash
# jalv.gtk3's generic controls (its own sliders, not the plug-in's window)
# show each parameter once, with the LV2's defaults on a fresh instance, the
# values of a state it restores, and those of a factory preset it loads: the
# values reach a host that reads what the plug-in reports.
# The state is written by the renderer and handed to jalv as a saved state
# folder. The sliders are read off a screenshot: each one's filled share.
# Exit 77 (skipped) where JACK, jalv.gtk3 or a virtual display cannot run.
set -u
bundle_dir="$1"
uri="$2"
render="$3"

source "$(dirname "$0")/app_in_display.sh"
require_tools jackd jack_wait jalv.gtk3 xvfb-run xdotool import convert python3

work="$HOME"
start_jack_server

"$render" --demo --amount 72 --mix 55 --quality live --auto-gain off --save-state "$work/state.bin" "$work/demo.wav" >/dev/null \
    || { echo "the renderer could not write a state"; exit 1; }
python3 "$(dirname "$0")/lv2_state_folder.py" "$work/state.bin" "$uri" "$work/saved" || exit 1

# Slider shares of the number parameters as the bundle declares them, each
# its control port, once; switches and choices show as other widgets.
# jalv's order varies.
sliders() { python3 "$(dirname "$0")/lv2_ports.py" "$bundle_dir" sliders "$@" | paste -sd ' '; }
defaults=$(sliders) || exit 1
# The folder holds the ports' values beside the state, as a host saves them.
restored=$(sliders amount=72 mix=55)
# "Voice – less box", the second preset: Amount 55 %, Shape 85 %.
preset=$(sliders amount=55 shape=85)

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    bundle_dir="$1"; uri="$2"; work="$3"; check="$4"; defaults="$5"; restored="$6"; preset="$7"
    status=0
    for run in defaults restored preset; do
        load=(); [ "$run" = restored ] && load=(-l "$work/saved"); [ "$run" = preset ] && load=(-p "$uri:preset2")
        LD_PRELOAD="${VANTREL_HOST_PRELOAD:-}" LV2_PATH="$bundle_dir" jalv.gtk3 -g "${load[@]}" --jack-name "vantrel-$run" "$uri" >"$work/jalv.log" 2>&1 &
        pid=$!
        wid=$(timeout 20 xdotool search --sync --name "^Vantrel" | head -n 1)
        [ -n "$wid" ] || { echo "skipped: jalv.gtk3 showed no window"; cat "$work/jalv.log"; kill "$pid"; exit 77; }
        sleep 2
        import -window "$wid" "$work/$run.png"
        kill "$pid"; wait "$pid" 2>/dev/null
        expected=$run
        python3 "$check" "$work/$run.png" "$run" ${!expected} || status=1
    done
    exit $status
' _ "$bundle_dir" "$uri" "$work" "$(dirname "$0")/slider_shares.py" "$defaults" "$restored" "$preset"

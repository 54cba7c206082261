#!/usr/bin/env bash
# The standalone app in a virtual display, driven through the window system
# as a user would: a drag upward on the Amount ring and a double-click in the
# empty plot, then a way out: the window's close button, Ctrl-C (SIGINT), a
# termination request (SIGTERM), or a kill that gives it no chance to save,
# two seconds after the edits. Each must leave the app's state saved, holding
# the new Amount and one curve point: the events reached the view at its real
# position and scale, and no way out loses the user's changes. Without a
# display the app says so and exits 1; asked for help it answers and exits 0,
# with or without a display.
# Exit 77 (skipped) where no virtual display can be had.
set -u
app="$1"

source "$(dirname "$0")/app_in_display.sh"
require_tools xvfb-run xdotool python3 import md5sum

no_display=$(env -u DISPLAY -u WAYLAND_DISPLAY "$app" 2>&1); status=$?
if [ "$status" -ne 1 ] || ! printf "%s" "$no_display" | grep -q "no display found"; then
    echo "without a display: status $status, said: $no_display"; exit 1
fi
for display in "" ":0"; do
    help=$(DISPLAY="$display" timeout 10 "$app" --help 2>&1); status=$?
    if [ "$status" -ne 0 ] || ! printf "%s" "$help" | grep -q "usage: vantrel"; then
        echo "--help with DISPLAY='$display': status $status, said: $help"; exit 1
    fi
done

# One session: start the app, drag, double-click, leave by the given way.
session() {
    xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
        app="$1"; way_out="$2"
        "$app" >/dev/null 2>&1 &
        pid=$!
        wid=$(timeout 20 xdotool search --sync --name "^Vantrel$" | head -n 1)
        [ -n "$wid" ] || { echo "the window did not open"; kill -KILL "$pid"; exit 75; }
        # Until the app has settled: opened, painted and gone idle (a
        # sanitised build takes seconds), as a user waits to see the window.
        cpu() { awk "{ print \$14 + \$15 }" "/proc/$pid/stat"; }
        settle() {
            sleep 0.3
            for i in $(seq 1 60); do
                before=$(cpu); sleep 0.5; [ $(( $(cpu) - before )) -le 2 ] && break
            done
        }
        settle
        # A slow (sanitised) build may replace its first window as it
        # starts: the one to act on is the one there once it has settled.
        wid=$(xdotool search --onlyvisible --name "^Vantrel$" | tail -n 1)
        eval "$(xdotool getwindowgeometry --shell "$wid")"

        # The editor (960 x 600 at 100 %) sits at the bottom of the window,
        # inside a 4-pixel border.
        ex=$((X + 4)); ey=$((Y + HEIGHT - 4 - 600))
        # A hand rests a moment between a move, a press, the drag and the
        # release: sent at once, they reach a slow app (a sanitised build)
        # as a click that never dragged, or a double-click that is not one.
        xdotool mousemove $((ex + 808)) $((ey + 222)) mousedown 1
        sleep 0.3
        for i in $(seq 1 12); do xdotool mousemove $((ex + 808)) $((ey + 222 - 10 * i)); done
        sleep 0.3
        xdotool mouseup 1
        settle
        # Double-click in the empty plot, and again if no point shows there,
        # as a user would: a slow (sanitised) build now and then misses a
        # click. Then a pause, as before quitting, until the app is idle.
        spot() { import -window root -crop 9x9+$((ex + 296))+$((ey + 296)) ppm:- 2>/dev/null | md5sum; }
        xdotool mousemove $((ex + 300)) $((ey + 300))
        sleep 0.3
        empty=$(spot)
        for attempt in 1 2 3; do
            for press in 1 2; do xdotool mousedown 1 sleep 0.05 mouseup 1 sleep 0.08; done
            settle
            [ "$(spot)" != "$empty" ] && break
        done

        case "$way_out" in
            close-button) xdotool mousemove $((X + WIDTH - 23)) $((Y + 15)) click 1 ;;  # at the title bar right end
            SIGINT) kill -INT "$pid" ;;
            SIGTERM) kill -TERM "$pid" ;;
            killed) sleep 2; kill -KILL "$pid" ;;
        esac
        timeout 20 tail --pid="$pid" -f /dev/null || { echo "did not quit"; kill -KILL "$pid"; exit 1; }
        wait "$pid"; status=$?
        [ "$way_out" = killed ] && [ "$status" -eq 137 ] && status=0
        [ "$status" -eq 0 ] || { echo "quit with status $status"; exit 1; }
    ' _ "$app" "$1"
}

for way_out in close-button SIGINT SIGTERM killed; do
    rm -f "$HOME/.config/Vantrel.settings"
    # A virtual display now and then fails to come up (75: no window yet,
    # nothing done); one more try then.
    session "$way_out"; status=$?
    [ "$status" -eq 75 ] && { session "$way_out"; status=$?; }
    [ "$status" -eq 0 ] || { echo "by $way_out"; exit 1; }

    settings="$HOME/.config/Vantrel.settings"
    [ -f "$settings" ] || { echo "no saved state after $way_out"; exit 1; }

    # The framework keeps the state as its own base-64 text ("size.digits"):
    # decode it and read the plug-in's XML.
    python3 - "$settings" "$way_out" <<'PY' || exit 1
import re, sys
import xml.etree.ElementTree as ET

text = open(sys.argv[1], encoding="utf-8").read()
encoded = re.search(r'name="filterState" val="([^"]*)"', text).group(1)
size, digits = encoded.split(".", 1)
alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
data = bytearray(int(size))
for i, c in enumerate(digits):
    value = alphabet.index(c)
    for bit in range(6):
        position = i * 6 + bit
        if position // 8 < len(data) and value >> bit & 1:
            data[position // 8] |= 1 << (position % 8)
length = int.from_bytes(data[4:8], "little")
root = ET.fromstring(bytes(data[8:8 + length]).decode("utf-8"))
amount = float(next(p.get("value") for p in root.iter("PARAM") if p.get("id") == "amount"))
points = root.find("CURVE").findall("POINT")
print(f"after {sys.argv[2]}: Amount {amount:.2f}, {len(points)} curve point(s) saved")
sys.exit(0 if abs(amount - 80.0) < 1.0 and len(points) == 1 else 1)
PY
done

# A settings file that cannot be read is kept aside, not written over, and
# the app says so.
settings="$HOME/.config/Vantrel.settings"
printf 'not a settings file' > "$settings"
said=$(xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    "$1" 2>&1 &
    pid=$!
    timeout 20 xdotool search --sync --name "^Vantrel$" >/dev/null
    sleep 1; kill -INT "$pid"; wait "$pid"
' _ "$app" 2>&1)
aside="$settings.unreadable"
if [ "$(cat "$aside" 2>/dev/null)" != "not a settings file" ] || ! printf "%s" "$said" | grep -q "could not be read"; then
    echo "an unreadable settings file was not kept aside and reported; the app said: $said"; ls -la "$HOME/.config"; exit 1
fi
echo "an unreadable settings file was kept as $aside and reported"

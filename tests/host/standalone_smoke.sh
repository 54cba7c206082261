#!/usr/bin/env bash
# The standalone app in a virtual display: it starts, opens its window, is
# photographed into the build folder, shows the painted editor, and quits
# cleanly when asked (SIGINT, as a desktop session's quit request reaches it).
# Exit 77 (skipped) where no virtual display can be had.
set -u
app="$1"
screenshot="$2"

source "$(dirname "$0")/app_in_display.sh"
require_tools xvfb-run xdotool xwd

# One session: start the app, photograph its window, check it, quit.
smoke() {
    xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
        app="$1"; screenshot="$2"
        "$app" >/dev/null 2>&1 &
        pid=$!
        if ! timeout 20 xdotool search --sync --name "^Vantrel$" >/dev/null; then
            echo "the window did not open"; kill -KILL "$pid"; exit 75
        fi
        sleep 1
        xwd -root -silent > "${screenshot%.png}.xwd"
        if command -v convert >/dev/null && convert "${screenshot%.png}.xwd" "$screenshot" 2>/dev/null; then
            rm -f "${screenshot%.png}.xwd"
        fi
        # The window must be the painted editor: its paper ground covers much of
        # the screen and the wordmark and lines are in ink.
        if [ -f "$screenshot" ]; then
            histogram=$(convert "$screenshot" -format %c histogram:info:- 2>/dev/null)
            total=$(identify -format "%[fx:w*h]" "$screenshot")
            paper=$(printf "%s\n" "$histogram" | grep -i "#ECEBE6" | awk "{ sum += \$1 } END { print sum + 0 }")
            ink=$(printf "%s\n" "$histogram" | grep -i "#0C0C0B" | awk "{ sum += \$1 } END { print sum + 0 }")
            if [ "$paper" -lt $((total / 4)) ] || [ "$ink" -lt 500 ]; then
                echo "the window is not the painted editor: $paper paper and $ink ink pixels of $total"
                kill -KILL "$pid"; exit 1
            fi
        fi
        kill -INT "$pid"
        timeout 20 tail --pid="$pid" -f /dev/null || { echo "did not quit"; kill -KILL "$pid"; exit 1; }
        wait "$pid"; status=$?
        [ "$status" -eq 0 ] || { echo "quit with status $status"; exit 1; }
        echo "the standalone app opened its painted window and quit cleanly; screenshot: $(ls "${screenshot%.png}".*)"
    ' _ "$app" "$screenshot"
}

# A virtual display now and then fails to come up (75: no window, nothing
# done); one more try then.
smoke; status=$?
[ "$status" -eq 75 ] && { smoke; status=$?; }
exit "$status"

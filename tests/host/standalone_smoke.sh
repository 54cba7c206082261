#!/usr/bin/env bash
# The standalone app in a virtual display: it starts, opens its window, is
# photographed into the build folder, and quits cleanly when asked (SIGINT,
# as a desktop session's quit request reaches it).
# Exit 77 (skipped) where no virtual display can be had.
set -u
app="$1"
screenshot="$2"

for tool in xvfb-run xdotool xwd; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    app="$1"; screenshot="$2"
    "$app" >/dev/null 2>&1 &
    pid=$!
    if ! timeout 20 xdotool search --sync --name "^Vantrel$" >/dev/null; then
        echo "the window did not open"; kill -KILL "$pid"; exit 1
    fi
    sleep 1
    xwd -root -silent > "${screenshot%.png}.xwd"
    if command -v convert >/dev/null && convert "${screenshot%.png}.xwd" "$screenshot" 2>/dev/null; then
        rm -f "${screenshot%.png}.xwd"
    fi
    kill -INT "$pid"
    timeout 20 tail --pid="$pid" -f /dev/null || { echo "did not quit"; kill -KILL "$pid"; exit 1; }
    wait "$pid"; status=$?
    [ "$status" -eq 0 ] || { echo "quit with status $status"; exit 1; }
    echo "the standalone app opened its window and quit cleanly; screenshot: $(ls "${screenshot%.png}".*)"
' _ "$app" "$screenshot"

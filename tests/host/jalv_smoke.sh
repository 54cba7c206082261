#!/usr/bin/env bash
# Smoke test with a third-party LV2 host: the bundle loads and runs in jalv on
# a JACK server with the dummy backend, and reports its latency.
# Exit 77 (skipped) where JACK or jalv cannot run here.
set -u
bundle_dir="$1"
uri="$2"

source "$(dirname "$0")/app_in_display.sh"
require_tools jackd jalv jack_wait lv2info
work="$HOME"
start_jack_server

# jalv's console takes commands on its input: list the controls, then quit
# by closing the input.
(sleep 2; echo controls; sleep 1) | LD_PRELOAD="${VANTREL_HOST_PRELOAD:-}" LV2_PATH="$bundle_dir" timeout 20 jalv -n vantrel-smoke "$uri" >"$work/jalv.log" 2>&1
status=$?

if [ "$status" -ne 0 ] || ! grep -q "Plugin: *$uri" "$work/jalv.log" || ! grep -q "^amount = 30" "$work/jalv.log"; then
    echo "jalv could not run the plug-in (exit $status):"
    cat "$work/jalv.log"
    exit 1
fi

# The latency reaches hosts through the port marked as reporting it.
if ! LV2_PATH="$bundle_dir" lv2info "$uri" | grep -q "reportsLatency"; then
    echo "the bundle has no latency port"
    exit 1
fi

echo "jalv ran $uri on a dummy JACK server; the latency port is declared"
exit 0

#!/usr/bin/env bash
# The factory presets in a third-party LV2 host: jalv lists every one by
# name. (Choosing one in jalv.gtk3 and the values its controls then show are
# checked by jalv_generic_controls.sh.)
# Exit 77 (skipped) where JACK or jalv cannot run here.
set -u
bundle_dir="$1"
uri="$2"
render="$3"   # lists the factory presets

source "$(dirname "$0")/app_in_display.sh"
require_tools jackd jalv jack_wait
work="$HOME"
start_jack_server

(sleep 2; echo presets; sleep 1) \
    | LD_PRELOAD="${VANTREL_HOST_PRELOAD:-}" LV2_PATH="$bundle_dir" timeout 30 jalv -n vantrel-presets "$uri" >"$work/jalv.log" 2>&1
status=$?

fail() { echo "$1 (jalv exit $status):"; cat "$work/jalv.log"; exit 1; }
expected=$("$render" --list-presets | grep -c '^  [^ ]')
listed=$(grep -c "$uri:preset[0-9]* (.*)$" "$work/jalv.log")
[ "$listed" -eq "$expected" ] || fail "jalv lists $listed presets, not $expected"
grep -qF "$uri:preset2 (Voice – less box)" "$work/jalv.log" || fail "jalv lists no preset named 'Voice – less box'"
echo "jalv lists all $expected presets by name"

#!/usr/bin/env bash
# Runs Audacity with the LV2 bundle and sends it the commands of
# audacity_script.sh through its script pipe; run inside a display.
# Usage: audacity_commands.sh WORK_DIR LV2_DIR

work="$1"; bundle_dir="$2"
to=/tmp/audacity_script_pipe.to.$(id -u) from=/tmp/audacity_script_pipe.from.$(id -u)

# Starts Audacity and waits for its window and its script pipes.
start_audacity() {
    rm -f "$to" "$from"
    LV2_PATH="$bundle_dir" audacity >>"$work/audacity.log" 2>&1 &
    pid=$!
    timeout 60 xdotool search --sync --name "^Audacity$" >/dev/null || { echo "skipped: Audacity showed no window"; exit 77; }
    for _ in $(seq 60); do [ -p "$to" ] && [ -p "$from" ] && break; sleep 1; done
    [ -p "$from" ] || { echo "skipped: Audacity opened no script pipe"; cat "$work/audacity.log"; exit 77; }
    sleep 3
}

# A first start in a new home scans the plug-ins in processes of its own,
# which open script pipes of the same names: let it finish, then start again.
start_audacity
kill "$pid"; wait "$pid" 2>/dev/null
start_audacity
trap 'kill "$pid" 2>/dev/null' EXIT
exec 3>"$to" 4<"$from"
# Each command answers with lines ending in "BatchCommand finished: OK"
# (or "Failed!").
run() {
    printf "%s\n" "$1" >&3
    local line answer=""
    while IFS= read -t 60 -r line <&4; do
        answer+="$line"$'\n'
        case "$line" in "BatchCommand finished: OK") printf "%s" "$answer"; return 0;; "BatchCommand finished: "*) break;; esac
    done
    printf '%s failed: %s\nAudacity windows:\n' "$1" "$answer" >&2
    for w in $(xdotool search --name "" 2>/dev/null); do xdotool getwindowname "$w"; done | sort -u >&2
    return 1
}
run "GetInfo: Type=Commands Format=Brief" >"$work/commands.txt" || exit 1
run "Import2: Filename=$work/in.wav" >/dev/null || exit 1
run "SelectAll:" >/dev/null || exit 1
run "Vantrel: Amount=60 Shape=50 Restore=0 Mix=100 Output=0 Auto_gain=1 Delta=0 Character=0 Quality=1 Free_Wheeling=0 Enabled=1" >/dev/null || exit 1
run "Export2: Filename=$work/audacity.wav NumChannels=2" >/dev/null || exit 1

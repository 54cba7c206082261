#!/usr/bin/env bash
# Runs Audacity with the LV2 bundle and sends it the commands of
# audacity_script.sh through its script pipe; run inside a display.
# Usage: audacity_commands.sh WORK_DIR LV2_DIR
# Every way out stops Audacity with every process it started and removes
# its script pipes.

work="$1"; bundle_dir="$2"
to=/tmp/audacity_script_pipe.to.$(id -u) from=/tmp/audacity_script_pipe.from.$(id -u)
registry="$work/.audacity-data/pluginregistry.cfg"
# Audacity scans every LV2 plug-in installed, not only those on LV2_PATH: a
# machine with the usual collections has hundreds, each checked in a process
# of its own, and a slow machine takes minutes for them.
scan_seconds=240
pid=""

# Audacity leads a process group of its own, so that stopping it stops the
# scanning processes it started too; waiting for it leaves no zombie.
stop_audacity() {
    [ -n "$pid" ] || return 0
    kill -TERM -- "-$pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 -- "-$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=""
    rm -f "$to" "$from"
}
trap stop_audacity EXIT
trap 'exit 1' INT TERM HUP

start_audacity() {
    rm -f "$to" "$from"
    LV2_PATH="$bundle_dir" setsid audacity >>"$work/audacity.log" 2>&1 &
    pid=$!
}

# A first start in a new home scans the plug-ins in processes of its own,
# which open script pipes of the same names: let the scan finish (the
# registry names Vantrel and no process of Audacity's is left scanning),
# then start again, with nothing left to scan.
start_audacity
scanned=0
for _ in $(seq "$scan_seconds"); do
    if grep -q '^Path=https://vantrel' "$registry" 2>/dev/null && ! pgrep -g "$pid" -f -- '--host' >/dev/null; then
        scanned=$((scanned + 1))
        [ "$scanned" -ge 3 ] && break
    else
        scanned=0
    fi
    kill -0 "$pid" 2>/dev/null || { echo "Audacity ended while scanning its plug-ins:"; cat "$work/audacity.log"; exit 1; }
    sleep 1
done
[ "$scanned" -ge 3 ] || { echo "Audacity's plug-in scan had not ended after $scan_seconds s"; exit 1; }
stop_audacity

start_audacity
timeout 60 xdotool search --sync --name "^Audacity$" >/dev/null || { echo "skipped: Audacity showed no window"; exit 77; }
for _ in $(seq 60); do [ -p "$to" ] && [ -p "$from" ] && break; sleep 1; done
[ -p "$from" ] || { echo "skipped: Audacity opened no script pipe"; cat "$work/audacity.log"; exit 77; }
sleep 3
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
exec 3>&- 4<&-

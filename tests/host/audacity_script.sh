#!/usr/bin/env bash
# Audacity, driven through its script pipe (mod-script-pipe) in a virtual
# display, as a user of Audacity 3.2 as Debian ships it (LV2 only) meets
# the plug-in: it scans as valid and enabled, it is in the Effect menu, and
# applied to a file it gives what a host gets: the renderer's output with
# --raw, sample for sample (Audacity 3.2 does not compensate the latency).
# Audacity 3.2.4 applies an LV2 effect from a script at its current
# settings whatever values the command names (so with any LV2 plug-in), so
# the script names every control, as that release asks, and the result is
# at the defaults.
# Exit 77 (skipped) where Audacity, its script module or a display cannot run.
set -u
[ -z "${VANTREL_SKIP_REASON:-}" ] || { echo "skipped: $VANTREL_SKIP_REASON"; exit 77; }
bundle_dir="$1"
render="$2"

source "$(dirname "$0")/app_in_display.sh"
require_tools audacity xvfb-run xdotool sox python3
[ -f /usr/lib/audacity/modules/mod-script-pipe.so ] || { echo "skipped: Audacity's script module is not installed"; exit 77; }

work="$HOME"
mkdir -p "$work/.audacity-data" "$work/temp"
# The script module on (Audacity asks about a module it has not seen, unless
# its path and date are those it recorded), a temporary folder of its own,
# and WAV exported as 32-bit float.
module=/usr/lib/audacity/modules/mod-script-pipe.so
cat >"$work/.audacity-data/audacity.cfg" <<EOF
[Module]
mod-script-pipe=1
[ModulePath]
mod-script-pipe=$module
[ModuleDateTime]
mod-script-pipe=$(date -r "$module" +%Y-%m-%dT%H:%M:%S)
[GUI]
ShowSplashScreen=0
[Directories]
TempDir=$work/temp
[FileFormats]
ExportFormat_SF1=65542
[FileFormats/ExportFormat_SF1_Type]
WAV_10000=6
EOF

sox -n -r 44100 -c 2 -b 32 -e floating-point "$work/in.wav" synth 3 sawtooth 147 pinknoise gain -14 \
    || { echo "sox could not make the input"; exit 1; }
"$render" --raw "$work/in.wav" "$work/expected.wav" >/dev/null || { echo "the renderer failed"; exit 1; }

# The script pipes are named after the user only: a pipe left by an
# Audacity that was killed would take the commands.
# (A zombie left by another session's Audacity holds no pipe.)
pgrep -u "$(id -u)" -r D,R,S,T -x audacity >/dev/null && { echo "skipped: another Audacity of this user is running"; exit 77; }
rm -f "/tmp/audacity_script_pipe.to.$(id -u)" "/tmp/audacity_script_pipe.from.$(id -u)"

xvfb-run -a -s "-screen 0 1280x1024x24" "$(dirname "$0")/audacity_commands.sh" "$work" "$bundle_dir" || exit $?

grep -q '"Vantrel"' "$work/commands.txt" || { echo "Vantrel is not among Audacity's effects"; cat "$work/commands.txt" | head -40; exit 1; }
registered=$(grep -A12 '^Path=https://vantrel' "$work/.audacity-data/pluginregistry.cfg")
for flag in Valid=1 Enabled=1; do
    grep -qx "$flag" <<<"$registered" || { echo "Audacity did not register Vantrel with $flag:"; echo "$registered"; exit 1; }
done

python3 - "$work/expected.wav" "$work/audacity.wav" <<'PY'
import struct, sys, wave

def samples(path):
    # 32-bit float WAV (format 3, or 0xFFFE with a float subtype): frames of floats.
    data = open(path, "rb").read()
    pos, fmt, payload = 12, None, None
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        if chunk == b"fmt ":
            fmt = struct.unpack("<HHIIHH", data[pos + 8:pos + 24])
        elif chunk == b"data":
            payload = data[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    if fmt is None or payload is None or fmt[5] != 32:
        sys.exit(f"{path}: not 32-bit float audio")
    return struct.unpack(f"<{len(payload) // 4}f", payload)

expected, got = samples(sys.argv[1]), samples(sys.argv[2])
if len(expected) != len(got):
    sys.exit(f"lengths differ: {len(expected)} expected, {len(got)} from Audacity")
worst = max(abs(a - b) for a, b in zip(expected, got))
loudest = max(abs(a) for a in expected)
print(f"Audacity's result and the renderer's with --raw differ by at most {worst:.2e} (peak {loudest:.2f})")
sys.exit(0 if worst <= 1e-6 else 1)
PY

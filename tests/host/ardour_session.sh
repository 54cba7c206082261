#!/usr/bin/env bash
# Ardour 7 as Debian ships it, headless through its Lua session tool on the
# dummy backend: a session with the LV2 on a track offers each parameter
# once among its automation controls (its control port; Bypass is the
# host's enabled port), reads the parameters' defaults there, sets Amount
# to 70, and saves; the plug-in's own saved state holds 70 too, and the
# reopened session still reads 70. A session saved while the bundle also
# declared the parameters as patch properties opens with its values.
# Exit 77 (skipped) where ardour7-lua is not installed.
set -u
[ -z "${VANTREL_SKIP_REASON:-}" ] || { echo "skipped: $VANTREL_SKIP_REASON"; exit 77; }
bundle_dir="$1"
uri="$2"

source "$(dirname "$0")/app_in_display.sh"
require_tools ardour7-lua python3

work="$HOME"
session="$work/session"
# The parameters as the bundle declares them: their labels, and defaults.
ports="$(dirname "$0")/lv2_ports.py"
labels=$(python3 "$ports" "$bundle_dir" names | sed 's/.*/"&"/' | paste -sd ',') || exit 1
python3 "$ports" "$bundle_dir" defaults >"$work/defaults.txt" || exit 1

# Finds a control by its label: the n Ardour counts over every control port,
# outputs included.
find_control='
local function control (plug, label)
  for n = 0, plug:parameter_count () - 1 do
    local index = plug:nth_parameter (n, false)
    if plug:parameter_label (index) == label then return n end
  end
  error ("no control " .. label)
end
local labels = { '"$labels"' }
local function report (word, p, plug, label)
  local value = ARDOUR.LuaAPI.get_processor_param (p, control (plug, label), false)
  print (word .. "|" .. label .. "|" .. tostring (value))
end
local function report_all (word, p, plug)
  for _, label in ipairs (labels) do
    report (word, p, plug, label)
  end
end
local function report_reopened (session_path)
  local s = load_session (session_path, "vantrel")
  assert (s, "the session did not open")
  for route in s:get_routes ():iter () do
    local p = route:nth_plugin (0)
    if not p:isnil () then
      report_all ("reopened", p, p:to_insert ():plugin (0))
    end
  end
  close_session ()
end'

cat >"$work/create.lua" <<EOF
$find_control
AudioEngine:set_backend ("None (Dummy)", "", "")
local s = create_session ("$session", "vantrel", 48000)
assert (s, "no session")
local tracks = s:new_audio_track (2, 2, nil, 1, "Track", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local p = ARDOUR.LuaAPI.new_plugin (s, "$uri", ARDOUR.PluginType.LV2, "")
assert (not p:isnil (), "the plug-in did not load")
tracks:front ():add_processor_by_index (p, 0, nil, true)
local plug = p:to_insert ():plugin (0)
for param in p:to_insert ():to_automatable ():all_automatable_params ():iter () do
  local port = param:type () == ARDOUR.AutomationType.PluginAutomation
  print ("automatable|" .. (port and plug:parameter_label (param:id ()) or ("not a port: " .. param:type ())))
end
report_all ("default", p, plug)
ARDOUR.LuaAPI.set_processor_param (p, control (plug, "Amount"), 70)
ARDOUR.LuaAPI.usleep (500000)   -- a few hundred blocks, so that the plug-in has read it
report ("set", p, plug, "Amount")
s:save_state ("", false, false, false, false, false)
close_session ()
EOF

for reopened in session older; do
    cat >"$work/$reopened.lua" <<EOF
$find_control
AudioEngine:set_backend ("None (Dummy)", "", "")
report_reopened ("$work/$reopened")
EOF
done
cp -r "$(dirname "$0")/ardour-session-with-properties" "$work/older"

run_lua() {
    LV2_PATH="$bundle_dir" timeout 120 ardour7-lua "$work/$1.lua" >"$work/$1.log" 2>&1 \
        || { echo "ardour7-lua $1.lua failed:"; cat "$work/$1.log"; exit 1; }
}
run_lua create
run_lua session
run_lua older

python3 - "$work" "$uri" <<'PY'
import glob, re, sys
work, uri = sys.argv[1], sys.argv[2]

def values(log, word):
    found = {}
    for line in open(f"{work}/{log}.log"):
        parts = line.rstrip("\n").split("|")
        if parts[0] == word:
            found[parts[1]] = float(parts[2])
    return found

failures = []
defaults = {name: float(value) for name, value in (line.rstrip("\n").split("=") for line in open(f"{work}/defaults.txt"))}
if values("create", "default") != defaults:
    failures.append(f"defaults read {values('create', 'default')}, expected {defaults}")
if values("create", "set").get("Amount") != 70:
    failures.append(f"Amount read {values('create', 'set')} once set to 70")
automatable = sorted(line.rstrip("\n").split("|")[1] for line in open(f"{work}/create.log") if line.startswith("automatable|"))
offered = sorted(list(defaults) + ["Enabled"])
if automatable != offered:
    failures.append(f"the automation controls are {automatable}, expected each parameter once: {offered}")
reopened = values("session", "reopened")
if reopened != dict(defaults, Amount=70):
    failures.append(f"the reopened session reads {reopened}")
older = values("older", "reopened")
if older != dict(defaults, Amount=70, Character=1, Quality=0, Output=-3.5):
    failures.append(f"the session saved with the properties declared reads {older}")

# The plug-in's own state as Ardour saved it: the framework's text form of
# the state's bytes (six bits a digit, lowest bit first), holding the
# parameters as XML.
alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
states = glob.glob(f"{work}/session/plugins/*/state*/state.ttl")
text = re.search(r':StateString> "([0-9]+)\.([^"]*)"', open(states[0]).read()) if states else None
if text is None:
    failures.append("no saved plug-in state")
else:
    size, digits = int(text.group(1)), text.group(2)
    data = bytearray(size)
    for i, digit in enumerate(digits):
        value = alphabet.index(digit)
        for bit in range(6):
            position = i * 6 + bit
            if position // 8 < size and value >> bit & 1:
                data[position // 8] |= 1 << (position % 8)
    if not re.search(rb'<PARAM id="amount" value="70(\.0)?"', bytes(data)):
        failures.append("the plug-in's saved state does not hold Amount 70: " + bytes(data).decode("utf-8", "replace"))

for f in failures:
    print(f)
if not failures:
    print("Ardour 7 offers each parameter once, reads the defaults, sets Amount 70 through its control, "
          "and reads it back after reopening, as it reads a session saved with the properties declared")
sys.exit(1 if failures else 0)
PY

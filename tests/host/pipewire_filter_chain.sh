#!/usr/bin/env bash
# PipeWire's filter-chain, the usual way to put an LV2 on a microphone or on
# everything a desktop plays: a private PipeWire daemon with a null sink and
# its session manager (WirePlumber) on a private D-Bus, and a filter-chain
# node of Vantrel in Live at Amount 60, set through its controls. A file
# played into the node and recorded from the sink is what vantrel-render
# gives in Live with --raw, once aligned (the recording starts before the
# file), to float rounding. Exit 77 (skipped) without PipeWire, WirePlumber
# or their tools.
#   pipewire_filter_chain.sh LV2_FOLDER URI RENDER
set -euo pipefail
folder="$1" uri="$2" render="$3"
skip() { echo "skipped: $*"; exit 77; }
source "$(dirname "$0")/../common/audio_difference.sh"
[ -z "${VANTREL_SKIP_REASON:-}" ] || skip "$VANTREL_SKIP_REASON"
for tool in pipewire wireplumber pw-play pw-record pw-link dbus-run-session sox python3; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -n "$(find /usr/lib -name libpipewire-module-filter-chain.so -print -quit)" ] || skip "PipeWire's filter-chain is not installed"

# Everything on a D-Bus of its own, which ends with this script.
[ -n "${VANTREL_PRIVATE_BUS:-}" ] || VANTREL_PRIVATE_BUS=1 exec dbus-run-session -- "$0" "$@"

work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-pipewire-XXXXXX")
pids=()
stop() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap stop EXIT
cd "$work"
mkdir -m 700 run
export XDG_RUNTIME_DIR="$work/run" PIPEWIRE_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
export LV2_PATH="$folder"

cat >daemon.conf <<'EOF'
context.properties = {
    core.daemon = true
    core.name = pipewire-0
    default.clock.rate = 48000
    default.clock.allowed-rates = [ 48000 ]
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.* = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-profiler }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-access args = { } }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-client-device }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
    { name = libpipewire-module-session-manager }
]
context.objects = [
    { factory = spa-node-factory
      args = { factory.name = support.node.driver node.name = Dummy-Driver node.group = pipewire.dummy priority.driver = 20000 } }
    { factory = adapter
      args = { factory.name = support.null-audio-sink node.name = vantrel-test-sink media.class = Audio/Sink
               audio.position = [ FL FR ] monitor.channel-volumes = false } }
]
EOF
cat >filter.conf <<EOF
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-filter-chain
      args = {
          node.description = "Vantrel"
          filter.graph = {
              nodes = [ { type = lv2 name = vantrel plugin = "$uri" control = { "amount" = 60 "quality" = 0 } } ]
              inputs = [ "vantrel:audio_in_1" "vantrel:audio_in_2" ]
              outputs = [ "vantrel:audio_out_1" "vantrel:audio_out_2" ]
          }
          audio.channels = 2
          audio.position = [ FL FR ]
          capture.props = { node.name = vantrel-input media.class = Audio/Sink }
          playback.props = { node.name = vantrel-output node.passive = true target.object = vantrel-test-sink }
      }
    }
]
EOF

# Waits up to 20 s for pw-link's listing (its options in $1) to show $2.
wait_for() {
    for _ in $(seq 200); do
        timeout 5 pw-link $1 2>/dev/null | grep -qF -- "$2" && return 0
        sleep 0.1
    done
    echo "PipeWire never showed $2:"; cat ./*.log; exit 1
}

# The file, then a second of silence, so that no part of it is still on its
# way when the player ends.
sox -n -r 48000 -c 2 -b 32 -e floating-point in.wav synth 59257s sawtooth 110 sawtooth 165 synth pinknoise mix gain -9
sox in.wav played.wav pad 0 1
"$render" --quiet --quality live --amount 60 --raw in.wav expected.wav

pipewire -c "$work/daemon.conf" >daemon.log 2>&1 & pids+=($!)
for _ in $(seq 200); do [ -S run/pipewire-0 ] && break; sleep 0.1; done
wireplumber >session.log 2>&1 & pids+=($!)
wait_for -i "vantrel-test-sink:playback_FL"
pipewire -c "$work/filter.conf" >filter.log 2>&1 & pids+=($!)
wait_for -l "vantrel-output:output_FR"
filter=${pids[2]}

pw-record --target vantrel-test-sink -P '{ stream.capture.sink = true }' --format f32 --channels 2 --rate 48000 recorded.wav \
    >record.log 2>&1 & pids+=($!)
recorder=$!
wait_for -l "vantrel-test-sink:monitor_FR"
sleep 0.5
timeout 30 pw-play --target vantrel-input played.wav >play.log 2>&1 || { echo "pw-play failed:"; cat play.log; exit 1; }
sleep 0.5
kill -0 "$filter" 2>/dev/null || { echo "the filter-chain ended while it ran Vantrel:"; cat filter.log; exit 1; }
kill -INT "$recorder"
wait "$recorder" 2>/dev/null || true

# The recording starts with silence, then the file: it starts where the
# recording's next 64 frames are the renderer's first.
start=$(python3 - recorded.wav expected.wav <<'PY'
import struct, sys

def left(path):
    data = open(path, "rb").read()
    pos, payload = 12, b""
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        if chunk == b"data":
            payload = data[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    return struct.unpack(f"<{len(payload) // 4}f", payload[:len(payload) // 4 * 4])[0::2]

recorded, expected = left(sys.argv[1]), left(sys.argv[2])
probe = 64
print(next((k for k in range(len(recorded) - len(expected) + 1)
            if all(abs(recorded[k + j] - expected[j]) < 1e-5 for j in range(probe))), ""))
PY
)
[ -n "$start" ] || { echo "the recording holds no stretch of the renderer's output"; exit 1; }
sox -V1 recorded.wav aligned.wav trim "${start}s" "$(soxi -V1 -s expected.wav)s"
difference=$(difference_db aligned.wav expected.wav)
echo "PipeWire's filter-chain, from frame $start of the recording: largest difference $difference dB"
at_most_db "$difference" "$float_rounding_db"

# Shared by the tests that run the app or a host, sourced: skips (exit 77)
# unless the given tools are installed, and gives the program a home of its
# own, so the user's saved theme and app settings stay out of it.
#   require_tools xvfb-run xdotool ...
require_tools() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
    done
    HOME="$(mktemp -d)"
    export HOME
    trap 'rm -rf "$HOME"' EXIT
}

# Starts a JACK server on the dummy backend for this script, named after it,
# and stops it when the script exits; skips (exit 77) where it cannot start.
# Call after require_tools.
start_jack_server() {
    export JACK_DEFAULT_SERVER="vantrel-test-$$" JACK_NO_AUDIO_RESERVATION=1
    jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$HOME/jackd.log" 2>&1 &
    jack_pid=$!
    trap 'kill "$jack_pid" 2>/dev/null; wait "$jack_pid" 2>/dev/null; rm -rf "$HOME"' EXIT
    if ! timeout 10 jack_wait -w >/dev/null 2>&1; then
        echo "skipped: the JACK server could not start here"
        cat "$HOME/jackd.log"
        exit 77
    fi
}

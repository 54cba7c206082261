# Shared by the standalone app's tests, sourced: skips (exit 77) unless the
# given tools are installed, and gives the app a home of its own, so the
# user's saved theme and app settings stay out of it.
#   require_tools xvfb-run xdotool ...
require_tools() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
    done
    HOME="$(mktemp -d)"
    export HOME
    trap 'rm -rf "$HOME"' EXIT
}

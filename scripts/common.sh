# Shared by ./run.sh and ./test.sh: installs what is missing, then configures
# and builds into build/ (Release). Quiet when there is nothing to do.

VANTREL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VANTREL_BUILD="${VANTREL_BUILD:-$VANTREL_ROOT/build}"

# Debian packages the build and the tests need; the JUCE sources pull in the
# framework's own development libraries (ALSA, X11, FreeType, FLAC, ...).
# jackd2, jalv and lilv-utils let the tests run the plug-in in a third-party
# host; lv2-dev and sordi validate the LV2 bundle's description; sox and
# flac make the files from other programs that the renderer must read;
# xvfb, xdotool, x11-apps and imagemagick run and photograph the standalone
# app in a virtual display.
VANTREL_PACKAGES=(
    cmake ninja-build g++ pkg-config
    juce-modules-source juce-tools
    libgtest-dev libgmock-dev libbenchmark-dev liblilv-dev libfftw3-dev libsleef-dev libebur128-dev nlohmann-json3-dev parallel
    jackd2 jalv lilv-utils lv2-dev sordi sox flac xvfb xdotool x11-apps imagemagick
)

say() { printf '%s\n' "$*"; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing_packages() {
    local missing=()
    for package in "${VANTREL_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    say "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

# Builds every target; the log is shown only when something fails.
build_all() {
    local log="$VANTREL_BUILD/build.log"
    mkdir -p "$VANTREL_BUILD"

    if [ ! -f "$VANTREL_BUILD/CMakeCache.txt" ]; then
        say "Configuring (Release) in $VANTREL_BUILD"
        cmake -S "$VANTREL_ROOT" -B "$VANTREL_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$log" 2>&1 \
            || { cat "$log"; return 1; }
    fi

    if ! cmake --build "$VANTREL_BUILD" --parallel "$(nproc)" >"$log" 2>&1; then
        grep -E 'error|FAILED' "$log" | head -n 40
        say "Build failed; the full log is $log"
        return 1
    fi
}

# Shared by ./run.sh and ./test.sh: installs what is missing, then configures
# and builds into build/ (Release). Quiet when there is nothing to do.

VANTREL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VANTREL_BUILD="${VANTREL_BUILD:-$VANTREL_ROOT/build}"
VANTREL_WINDOWS_BUILD="${VANTREL_WINDOWS_BUILD:-$VANTREL_ROOT/build-windows}"

# Debian packages the build and the tests need; the JUCE sources pull in the
# framework's own development libraries (ALSA, X11, FreeType, FLAC, ...).
# jackd2, jalv and lilv-utils let the tests run the plug-in in a third-party
# host; lv2-dev and sordi validate the LV2 bundle's description; sox and
# flac make the files from other programs that the renderer must read;
# xvfb, xdotool, x11-apps and imagemagick run and photograph the standalone
# app in a virtual display. libebur128 measures the renderer's loudness and
# nlohmann-json writes its reports; GNU parallel runs the README's recipe for
# many machines. dpkg-dev, help2man and lintian make and check the Debian
# package, debootstrap the minimal system it is installed into for its test.
# Ardour runs the LV2 in a real host's headless sessions (ardour7-lua), and
# Audacity, driven through its script module, in another; ffmpeg's lv2
# filter and lilv's lv2apply put it on files as scripts do. MinGW-w64 with
# MinGW's zlib cross-builds the Windows plug-in and tools, Wine runs their
# tests, and NSIS makes their installer.
VANTREL_PACKAGES=(
    cmake ninja-build g++ pkg-config
    juce-modules-source juce-tools
    libgtest-dev libgmock-dev libbenchmark-dev liblilv-dev libfftw3-dev libsleef-dev libebur128-dev libsndfile1-dev nlohmann-json3-dev parallel
    jackd2 jalv lilv-utils lv2-dev sordi sox flac ffmpeg xvfb xdotool x11-apps imagemagick
    dpkg-dev help2man lintian debootstrap
    ardour audacity
    pipewire pipewire-bin wireplumber gstreamer1.0-tools gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 nsis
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

# The time the framework's compile date and the manual pages carry: the
# commit's, so that one commit builds the same files anywhere.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git -C "$VANTREL_ROOT" rev-parse HEAD >/dev/null 2>&1; then
    SOURCE_DATE_EPOCH=$(git -C "$VANTREL_ROOT" log -1 --format=%ct)
    export SOURCE_DATE_EPOCH
fi

# Shows the build tool's counter ("[12/153]") as it goes: redrawn in place
# on a terminal, else a line at every tenth of the way; everything goes to
# the log as well.
show_progress() {
    local log="$1" line step last_shown=-1
    : >"$log"
    while IFS= read -r line; do
        printf '%s\n' "$line" >>"$log"
        [[ "$line" =~ ^\[([0-9]+)/([0-9]+)\] ]] || continue
        step=$(( BASH_REMATCH[1] * 10 / BASH_REMATCH[2] ))
        if [ -t 1 ]; then
            printf '\r\033[KBuilding %s/%s' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
        elif [ "$step" -ne "$last_shown" ]; then
            say "Building ${BASH_REMATCH[1]}/${BASH_REMATCH[2]}"
            last_shown=$step
        fi
    done
    [ -t 1 ] && printf '\r\033[K'
    return 0
}

# Builds every target, or the ones named; the log is shown only when
# something fails.
build_all() {
    local log="$VANTREL_BUILD/build.log"
    mkdir -p "$VANTREL_BUILD"

    if [ ! -f "$VANTREL_BUILD/CMakeCache.txt" ]; then
        say "Configuring (Release) in $VANTREL_BUILD"
        cmake -S "$VANTREL_ROOT" -B "$VANTREL_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$log" 2>&1 \
            || { cat "$log"; return 1; }
    fi

    local status
    set +e
    cmake --build "$VANTREL_BUILD" --parallel "$(nproc)" ${1:+--target "$@"} 2>&1 | show_progress "$log"
    status=${PIPESTATUS[0]}
    set -e
    if [ "$status" -ne 0 ]; then
        grep -E 'error|FAILED' "$log" | head -n 40
        say "Build failed; the full log is $log"
        return 1
    fi
}

# The Windows build, cross-built into build-windows/ (Release) with the
# libraries scripts/windows-deps.sh makes; made afresh when those change.
build_windows() {
    local prefix log="$VANTREL_WINDOWS_BUILD/build.log"
    prefix=$("$VANTREL_ROOT/scripts/windows-deps.sh" | tail -n 1)
    mkdir -p "$VANTREL_WINDOWS_BUILD"
    if ! grep -qxF "VANTREL_WINDOWS_PREFIX:PATH=$prefix" "$VANTREL_WINDOWS_BUILD/CMakeCache.txt" 2>/dev/null; then
        rm -rf "${VANTREL_WINDOWS_BUILD:?}"/*
        say "Configuring (Windows, Release) in $VANTREL_WINDOWS_BUILD"
        cmake -S "$VANTREL_ROOT" -B "$VANTREL_WINDOWS_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE="$VANTREL_ROOT/cmake/mingw-w64-x86_64.cmake" \
            -DVANTREL_WINDOWS_PREFIX:PATH="$prefix" -DVANTREL_LINUX_RENDER="$VANTREL_BUILD/tools/vantrel-render" \
            -DVANTREL_BUILD_BENCHMARKS=OFF >"$log" 2>&1 \
            || { cat "$log"; return 1; }
    fi
    VANTREL_BUILD="$VANTREL_WINDOWS_BUILD" build_all
}

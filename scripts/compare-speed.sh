#!/usr/bin/env bash
# Compares the engine's speed in this tree with another revision's, in one
# process taking turns (see bench/CompareEngines.cpp):
#   scripts/compare-speed.sh [--avx2] [REVISION]      # default: HEAD
# Builds this tree first (./test.sh's build); the other revision's signal
# code is compiled with the same flags under build/compare/.
# --avx2 compares the versions a processor without AVX-512 runs, on any
# processor: this tree from build-avx2/ (configured here when missing), the
# other revision with this tree's choice of versions.
set -euo pipefail
source "$(dirname "$0")/common.sh"

# The flags the CMake build gives the signal library.
flags=(-std=c++20 -O3 -DNDEBUG -fPIC -fno-trapping-math -fno-math-errno)
avx2=false
if [ "${1:-}" = "--avx2" ]; then
    avx2=true
    shift
    VANTREL_BUILD="$VANTREL_ROOT/build-avx2"
    flags+=(-DVANTREL_WITHOUT_AVX512=1)
    [ -f "$VANTREL_BUILD/CMakeCache.txt" ] \
        || cmake -S "$VANTREL_ROOT" -B "$VANTREL_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
                 -DVANTREL_WITHOUT_AVX512=ON >/dev/null
fi

revision="${1:-HEAD}"
commit="$(git -C "$VANTREL_ROOT" rev-parse --verify "$revision^{commit}")"
base="$VANTREL_BUILD/compare/$commit"

cmake --build "$VANTREL_BUILD" --target vantrel_dsp >/dev/null

rm -rf "$base"
mkdir -p "$base"
git -C "$VANTREL_ROOT" archive "$commit" dsp | tar -x -C "$base"
# Both sides choose their instruction-set versions the same way.
if $avx2; then
    cp "$VANTREL_ROOT/dsp/VectorClones.h" "$base/dsp/VectorClones.h"
fi
# Fresh times, so the compiler never takes a header of the other revision
# for the same file as this tree's.
find "$base" -name '*.h' -exec touch {} +

objects=()
for source in "$base"/dsp/*.cpp; do
    object="$base/$(basename "$source" .cpp).o"
    g++ "${flags[@]}" -Dvantrel=vantrel_base -I"$base" -c "$source" -o "$object"
    objects+=("$object")
done

g++ "${flags[@]}" -I"$VANTREL_ROOT" -DVANTREL_BASE_ENGINE="\"$base/dsp/Engine.h\"" \
    "$VANTREL_ROOT/bench/CompareEngines.cpp" "${objects[@]}" "$VANTREL_BUILD/dsp/libvantrel_dsp.a" \
    $(pkg-config --libs fftw3 sleef) -o "$base/compare-engines"

say "base: $revision ($commit)"
"$base/compare-engines"

#!/usr/bin/env bash
# Fuzzes setStateInformation with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build folder of its own.
#   scripts/fuzz-state.sh [SECONDS]    (default 600)
# The corpus grows in build-fuzz/corpus; inputs that break a rule are kept
# in build-fuzz/findings.
set -euo pipefail
source "$(dirname "$0")/common.sh"

seconds="${1:-600}"
VANTREL_PACKAGES+=(clang-14 libclang-rt-14-dev)
install_missing_packages

build="$VANTREL_ROOT/build-fuzz"
if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang-14 CXX=clang++-14 cmake -S "$VANTREL_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DVANTREL_FUZZ=ON -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_BENCHMARKS=OFF -DVANTREL_WARNINGS_AS_ERRORS=OFF \
        -DVANTREL_SANITIZE=address,undefined,fuzzer-no-link >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)" --target vantrel_state_fuzzer vantrel_state_seeds

# A report of undefined behaviour stops the run like a crash, so that its
# input is kept among the findings rather than scrolling past.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$VANTREL_ROOT/tests/sanitizers/ubsan.supp"

mkdir -p "$build/corpus" "$build/findings"
(cd "$build" && ./tests/fuzz/vantrel_state_seeds corpus)
cd "$build/findings"
exec ../tests/fuzz/vantrel_state_fuzzer -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
    -timeout=10 -print_final_stats=1 ../corpus

#!/usr/bin/env bash
# Builds everything with sanitizers into a folder of its own and runs every
# test there. Not part of ./test.sh (a sanitised framework build takes long);
# run it by hand before a release:
#   scripts/sanitized-tests.sh                     # address,undefined
#   scripts/sanitized-tests.sh thread
set -euo pipefail
source "$(dirname "$0")/common.sh"

sanitizers="${1:-address,undefined}"
build="$VANTREL_ROOT/build-${sanitizers//,/-}"

install_missing_packages
cmake -S "$VANTREL_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVANTREL_SANITIZE="$sanitizers" >/dev/null
cmake --build "$build" --parallel "$(nproc)"

export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$VANTREL_ROOT/tests/sanitizers/ubsan.supp"
export TSAN_OPTIONS="halt_on_error=1:suppressions=$VANTREL_ROOT/tests/sanitizers/tsan.supp"
export LSAN_OPTIONS="suppressions=$VANTREL_ROOT/tests/sanitizers/lsan.supp"

# jalv is not instrumented, so it cannot load an instrumented bundle (nor
# show its editor). The standalone app's leaks at exit come from system
# libraries it loads and unloads (sound and display back ends), which the
# report cannot name, so it runs with address checks but without the leak
# check.
ctest --test-dir "$build" --parallel "$(nproc)" --output-on-failure -E 'Lv2.RunsInJalv|Lv2.EditorFitsAnyHostWindow|Lv2.GenericControlsShowTheValues|Standalone'
ASAN_OPTIONS="detect_leaks=0" ctest --test-dir "$build" --output-on-failure -R 'Standalone'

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

# jalv is not instrumented: the sanitiser's runtime is loaded into it ahead
# of everything else, so that it can load the instrumented bundle. The GTK
# jalv cannot start that way (it hangs in the C library's message catalogue
# lock as GTK starts), so the two tests of the LV2 editor in jalv.gtk3 run in
# ./test.sh only. Neither jalv nor the standalone app (which loads and
# unloads sound and display back ends) frees everything at exit, and the
# report cannot name what they keep, so those tests run without the leak
# check.
runtimes=""
for sanitizer in ${sanitizers//,/ }; do
    case "$sanitizer" in
        address) runtimes="$runtimes:$(gcc -print-file-name=libasan.so)" ;;
        thread) runtimes="$runtimes:$(gcc -print-file-name=libtsan.so)" ;;
        undefined) runtimes="$runtimes:$(gcc -print-file-name=libubsan.so)" ;;
    esac
done
export VANTREL_HOST_PRELOAD="${runtimes#:}"

in_hosts='Lv2.RunsInJalv|Standalone'
gtk_editor='Lv2.EditorFitsAnyHostWindow|Lv2.GenericControlsShowTheValues'
ctest --test-dir "$build" --parallel "$(nproc)" --output-on-failure -E "$in_hosts|$gtk_editor"
ASAN_OPTIONS="detect_leaks=0" ctest --test-dir "$build" --output-on-failure -R "$in_hosts"

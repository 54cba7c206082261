#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

install_missing_packages
build_all
build_windows

# Runs the tests of one build; their output is shown only when one fails.
run_tests() {
    local build="$1" log="$1/ctest.log"
    if ctest --test-dir "$build" --parallel "$(nproc)" --output-on-failure >"$log" 2>&1; then
        grep -E 'tests passed|Total Test time' "$log"
        # A test skipped where it cannot run says why.
        grep -hE '^skipped: ' "$build/Testing/Temporary/LastTest.log" | sort -u | sed 's/^/  /' || true
    else
        cat "$log"
        return 1
    fi
}

say "Linux:"
run_tests "$VANTREL_BUILD"
say "Windows, under Wine:"
run_tests "$VANTREL_WINDOWS_BUILD"

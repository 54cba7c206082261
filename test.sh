#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

install_missing_packages
build_all

log="$VANTREL_BUILD/ctest.log"
if ctest --test-dir "$VANTREL_BUILD" --parallel "$(nproc)" --output-on-failure >"$log" 2>&1; then
    grep -E 'tests passed|Total Test time' "$log"
    # A test skipped where it cannot run says why.
    grep -hE '^skipped: ' "$VANTREL_BUILD/Testing/Temporary/LastTest.log" | sort -u | sed 's/^/  /' || true
else
    cat "$log"
    exit 1
fi

#!/usr/bin/env bash
# Cross-builds Vantrel for 64-bit Windows (into build-windows/) and copies
# its installer, Vantrel-<version>-win64-setup.exe, and the zip of the same
# files, Vantrel-<version>-win64.zip, into OUT_DIR (build-windows/ by default):
#   scripts/make-windows.sh [OUT_DIR]
# The first run cross-builds the libraries from Debian's sources (about two
# minutes, cached outside the clone); later runs rebuild only what changed.
set -euo pipefail
source "$(dirname "$0")/common.sh"

install_missing_packages
build_windows

out_dir="$(mkdir -p "${1:-$VANTREL_WINDOWS_BUILD}" && cd "${1:-$VANTREL_WINDOWS_BUILD}" && pwd)"
version=$(sed -n 's/^project (Vantrel VERSION \([0-9.]*\).*/\1/p' "$VANTREL_ROOT/CMakeLists.txt")
for file in "Vantrel-$version-win64-setup.exe" "Vantrel-$version-win64.zip"; do
    [ "$out_dir" = "$VANTREL_WINDOWS_BUILD" ] || cp "$VANTREL_WINDOWS_BUILD/$file" "$out_dir/"
    say "$out_dir/$file"
done

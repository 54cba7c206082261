#!/usr/bin/env bash
# Removes exactly what ./run.sh installed: the files the install listed in
# its manifest (the plug-in bundles, the standalone app and the renderer),
# the bundles' own folders once empty, and the demo render. Nothing else.
#   scripts/uninstall.sh [MANIFEST]    (default: build/install_manifest.txt)
# As with the install, DESTDIR (if set) is the root the files were put under.
set -euo pipefail
source "$(dirname "$0")/common.sh"

manifest="${1:-$VANTREL_BUILD/install_manifest.txt}"
if [ ! -f "$manifest" ]; then
    say "Nothing to uninstall: $manifest does not exist (./run.sh writes it)."
    exit 1
fi

while IFS= read -r listed || [ -n "$listed" ]; do
    [ -n "$listed" ] || continue
    file="${DESTDIR:-}$listed"
    rm -f -- "$file"
    # Inside a bundle, its folders go when they are empty; the folders
    # holding the bundles (~/.vst3, ~/.lv2) stay.
    folder=$(dirname -- "$file")
    while [[ "$folder" == */Vantrel.vst3* || "$folder" == */Vantrel.lv2* ]] && rmdir -- "$folder" 2>/dev/null; do
        folder=$(dirname -- "$folder")
    done
done < "$manifest"

demo_dir="$HOME/Music/Vantrel"
rm -f -- "$demo_dir/vantrel-demo.wav"
rmdir -- "$demo_dir" 2>/dev/null || true
rm -f -- "$manifest"
say "Vantrel is uninstalled."

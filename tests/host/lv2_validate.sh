#!/usr/bin/env bash
# The LV2 bundle's description passes the specifications' own validator:
# no error, and no warning of a property or class the validator cannot find.
# Exit 77 (skipped) where the validator is not installed.
set -u
bundle="$1"

for tool in lv2_validate sord_validate; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

report=$(lv2_validate "$bundle"/*.ttl 2>&1)
status=$?
problems=$(printf '%s\n' "$report" | grep -E -A3 '^(error|warning)')
if [ "$status" -ne 0 ] || [ -n "$problems" ]; then
    echo "lv2_validate refuses $bundle (exit $status):"
    printf '%s\n' "$problems"
    exit 1
fi
# Hosts show what the description says of its author: nothing made up.
if command -v lv2info >/dev/null; then
    uri=$(sed -n 's/^<\(.*\)>$/\1/p' "$bundle/manifest.ttl" | head -n 1)
    if LV2_PATH="$(dirname "$bundle")" lv2info "$uri" | grep -q "Author Email: file:"; then
        echo "lv2info shows the bundle's own file as the author's address"; exit 1
    fi
fi
echo "lv2_validate accepts every file of $bundle"

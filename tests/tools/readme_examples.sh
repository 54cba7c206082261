#!/usr/bin/env bash
# Every renderer command the README shows runs on the demo material and
# exits 0, and every file the project's documents link to exists.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
render="$1"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work"
cd "$work"

"$render" --demo --bypass on mix.wav >/dev/null
"$render" --demo --bypass on --output-db -6 other.wav >/dev/null
"$render" --demo --bypass on interview.mp3 >/dev/null
"$render" --demo --bypass on interview.wav >/dev/null
ffmpeg -nostdin -loglevel error -i mix.wav -ar 44100 mix-44k.wav

commands=$(sed -n '/^## The renderer/,/^## /p' "$root/README.md" | grep -E '^vantrel-render ')
[ -n "$commands" ] || { echo "no renderer examples found in the README"; exit 1; }
while IFS= read -r line; do
    if ! ( eval "\"$render\" ${line#vantrel-render }" >/dev/null 2>"$work/error" ); then
        echo "failed: $line"; cat "$work/error"; exit 1
    fi
    echo "ran: $line"
done <<< "$commands"

for document in README.md CONTRIBUTING.md CHANGELOG.md; do
    while IFS= read -r target; do
        case "$target" in http*|\#*) continue ;; esac
        [ -e "$root/${target%%#*}" ] || { echo "$document links to $target, which does not exist"; exit 1; }
    done < <(grep -oE '\]\([^)]+\)' "$root/$document" | sed -E 's/^\]\(//; s/\)$//')
done
echo "every README example ran and every linked file exists"

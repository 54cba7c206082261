#!/usr/bin/env bash
# The README's recipe for spreading a job over several machines, run with
# GNU parallel and this machine as its only host: its outputs equal the
# batch renderer's, bit for bit. Skipped (77) where GNU parallel is missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
render="$1"
command -v parallel >/dev/null || { echo "GNU parallel is not installed"; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work"
mkdir -p "$work/bin" "$work/.parallel" "$work/season"
touch "$work/.parallel/will-cite"
ln -s "$render" "$work/bin/vantrel-render"
export PATH="$work/bin:$PATH"
cd "$work"

vantrel-render --demo --bypass on season/one.wav >/dev/null
vantrel-render --demo --amount 30 --output-db -6 season/two.wav >/dev/null
vantrel-render --demo --quality live season/three.wav >/dev/null

# The recipe as the README gives it (its continued lines joined), with the
# machines replaced by this one (":").
recipe=$(sed -n '/^ls season\/\*.wav | parallel/,/^[^ ]/p' "$root/README.md" | sed -e ':a' -e '/\\$/{N;s/\\\n *//;ba' -e '}' | head -n 1)
[ -n "$recipe" ] || { echo "no GNU parallel recipe found in the README"; exit 1; }
recipe=$(sed -E 's/ -S [^ ]+/ -S :/' <<< "$recipe")
echo "ran: $recipe"
eval "$recipe" >/dev/null

settings=$(grep -oE "vantrel-render [^{]*" <<< "$recipe" | sed 's/^vantrel-render //')
eval "vantrel-render $settings season/*.wav --out-dir batch" >/dev/null
for file in season/*.wav; do
    cmp "batch/${file##*/}" "thinned/${file##*/}" || { echo "${file##*/} differs from the batch's"; exit 1; }
done
echo "the recipe's outputs equal the batch renderer's, bit for bit"

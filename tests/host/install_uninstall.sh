#!/usr/bin/env bash
# Installs the built project into a scratch root, as ./run.sh would (plus
# the demo render), then uninstalls it: afterwards exactly the files that
# were there before remain, including unrelated ones beside Vantrel's.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$1"

scratch="$(mktemp -d)"
manifest="$build/install_manifest.txt"
[ -f "$manifest" ] && cp "$manifest" "$scratch/manifest.backup"
trap 'rm -rf "$scratch"' EXIT
restore_manifest() { if [ -f "$scratch/manifest.backup" ]; then cp "$scratch/manifest.backup" "$manifest"; fi; }

export HOME="$scratch/home"
dest="$scratch/dest"
mkdir -p "$HOME/Music/Vantrel" "$dest"
echo "mine" > "$HOME/Music/Vantrel/my-own-render.wav"
vst3_dir=$(cmake -L -N "$build" | sed -n 's/^VANTREL_VST3_INSTALL_DIR:PATH=//p')
mkdir -p "$dest$vst3_dir/Other.vst3"
echo "another plug-in" > "$dest$vst3_dir/Other.vst3/keep"

before="$(cd "$scratch" && find home dest | sort)"

DESTDIR="$dest" cmake --install "$build" >/dev/null
echo "demo" > "$HOME/Music/Vantrel/vantrel-demo.wav"
installed=$(wc -l < "$manifest")
[ "$installed" -gt 3 ] || { restore_manifest; echo "the install listed only $installed files"; exit 1; }

DESTDIR="$dest" "$root/scripts/uninstall.sh" "$manifest" >/dev/null
after="$(cd "$scratch" && find home dest | sort)"
restore_manifest

# The install's own folders above the bundles (the scratch root's copies of
# ~/.vst3, ~/.lv2, ~/.local/bin) may stay; nothing of Vantrel's may.
left=$(comm -13 <(echo "$before") <(echo "$after") | grep -E "Vantrel|vantrel" || true)
missing=$(comm -23 <(echo "$before") <(echo "$after"))
[ -z "$left" ] || { echo "left behind:"; echo "$left"; exit 1; }
[ -z "$missing" ] || { echo "removed what was not ours:"; echo "$missing"; exit 1; }
echo "installed $installed files and removed exactly them"

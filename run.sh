#!/usr/bin/env bash
# Installs what is missing, builds Release, and installs the plug-ins and the
# standalone app for the current user.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

install_missing_packages
build_all

artefacts="$VANTREL_BUILD/Vantrel_artefacts/Release"
vst3_dir="$HOME/.vst3"
lv2_dir="$HOME/.lv2"
app_dir="$HOME/.local/bin"

mkdir -p "$vst3_dir" "$lv2_dir" "$app_dir"
rm -rf "$vst3_dir/Vantrel.vst3" "$lv2_dir/Vantrel.lv2"
cp -R "$artefacts/VST3/Vantrel.vst3" "$vst3_dir/"
cp -R "$artefacts/LV2/Vantrel.lv2" "$lv2_dir/"
install -m 755 "$artefacts/Standalone/Vantrel" "$app_dir/Vantrel"

say "Vantrel 0.9.1 is installed:"
say "  VST3        $vst3_dir/Vantrel.vst3   (rescan plug-ins in your host)"
say "  LV2         $lv2_dir/Vantrel.lv2"
say "  Standalone  $app_dir/Vantrel   (run: Vantrel)"

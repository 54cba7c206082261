#!/usr/bin/env bash
# Installs what is missing, builds Release, and installs the plug-ins and the
# standalone app for the current user.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

install_missing_packages
build_all

cmake --install "$VANTREL_BUILD" >"$VANTREL_BUILD/install.log" 2>&1 \
    || { cat "$VANTREL_BUILD/install.log"; exit 1; }
vst3_dir=$(cmake -L -N "$VANTREL_BUILD" | sed -n 's/^VANTREL_VST3_INSTALL_DIR:PATH=//p')
lv2_dir=$(cmake -L -N "$VANTREL_BUILD" | sed -n 's/^VANTREL_LV2_INSTALL_DIR:PATH=//p')
app_dir=$(cmake -L -N "$VANTREL_BUILD" | sed -n 's/^VANTREL_APP_INSTALL_DIR:PATH=//p')

demo_dir="$HOME/Music/Vantrel"
mkdir -p "$demo_dir"
"$app_dir/vantrel-render" --demo --amount 60 --restore 50 --auto-gain off --output-db -4 "$demo_dir/vantrel-demo.wav"
say ""

say "Vantrel is installed ($("$app_dir/vantrel-render" --version)):"
say "  VST3        $vst3_dir/Vantrel.vst3   (rescan plug-ins in your host)"
say "  LV2         $lv2_dir/Vantrel.lv2"
say "  Standalone  $app_dir/vantrel   (run: vantrel)"
say "  Renderer    $app_dir/vantrel-render   (run: vantrel-render --help)"
say "  Demo        $demo_dir/vantrel-demo.wav"
case ":$PATH:" in
    *":$app_dir:"*) ;;
    *) say ""
       say "$app_dir is not on your PATH, so vantrel and vantrel-render are not found by"
       say "name yet. Add it for new shells with:"
       say "  echo 'export PATH=\"$app_dir:\$PATH\"' >> ~/.profile"
       say "or run them by their full paths above." ;;
esac

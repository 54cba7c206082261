#!/usr/bin/env bash
# Runs a Windows program under Wine, in a Wine prefix of its own (so that
# its AppData is its own and tests never share a settings file) and in a
# virtual display; exit 77 (skipped) where Wine or a display cannot be had.
#   in_wine.sh PROGRAM.exe [ARGUMENT...]
set -u
source "$(dirname "$0")/own_wine_prefix.sh"
command -v xvfb-run >/dev/null || skip "xvfb-run is not installed"

xvfb-run -a -s "-screen 0 1280x800x24" wine "$@"

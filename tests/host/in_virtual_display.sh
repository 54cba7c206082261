#!/usr/bin/env bash
# Runs a test program in a virtual display; exit 77 (skipped) where none can be had.
set -u
command -v xvfb-run >/dev/null || { echo "skipped: xvfb-run is not installed"; exit 77; }
exec xvfb-run -a -s "-screen 0 1280x800x24" "$@"

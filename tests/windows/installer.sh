#!/usr/bin/env bash
# The installer, silently (/S) in a Wine prefix of this test's own: every
# file where it belongs (the VST3 and LV2 where hosts look, the programs in
# Program Files\Vantrel, the Start-menu entry), Windows' list of installed
# programs names it, a host's scan finds the VST3 and it loads from there,
# the installed renderer runs; then the silent uninstall leaves the
# prefix's files and registry as they were before.
#   installer.sh SETUP.exe HOST_TESTS.exe
set -euo pipefail
setup="$1" host_tests="$2"
source "$(dirname "$0")/own_wine_prefix.sh"
wineboot --init
wineserver -w

drive="$WINEPREFIX/drive_c"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantrel'
failed=0
fail() { echo "$*"; failed=1; }

# What the prefix holds: its files (not Wine's own scratch folders) and its
# machine-wide registry as text, without the times Wine stamps it with.
snapshot() {
    (cd "$drive" && find . -path ./windows/temp -prune -o -path ./users -prune -o -print | LC_ALL=C sort)
    wine reg export 'HKLM\Software' "$work/registry.reg" /y >/dev/null 2>&1
    iconv -f UTF-16LE -t UTF-8 "$work/registry.reg" | tr -d '\r' | grep -v '^#time=' | LC_ALL=C sort
}
snapshot >"$work/before"

wine "$setup" /S
wineserver -w

expected=(
    "Program Files/Common Files/VST3/Vantrel.vst3/Contents/x86_64-win/Vantrel.vst3"
    "Program Files/Common Files/LV2/Vantrel.lv2/manifest.ttl"
    "Program Files/Vantrel/Vantrel.exe"
    "Program Files/Vantrel/vantrel-render.exe"
    "Program Files/Vantrel/Uninstall.exe"
    "ProgramData/Microsoft/Windows/Start Menu/Programs/Vantrel/Vantrel.lnk"
)
for file in "${expected[@]}"; do
    [ -f "$drive/$file" ] || fail "not installed: C:\\${file//\//\\}"
done
wine reg query "$uninstall_key" /v DisplayName 2>/dev/null | grep -q 'Vantrel' \
    || fail "the installed programs do not list Vantrel"
wine reg query "$uninstall_key" /v QuietUninstallString 2>/dev/null | grep -q 'Uninstall.exe" /S' \
    || fail "no silent uninstall is registered"
VANTREL_INSTALLED=1 xvfb-run -a wine "$host_tests" --gtest_filter='InstalledVst3.*' >"$work/scan.log" 2>&1 \
    || fail "a host's scan does not find the installed VST3, or it does not load: $(grep -A3 Failure "$work/scan.log")"
wine 'C:\Program Files\Vantrel\vantrel-render.exe' --version | grep -q 'vantrel-render' \
    || fail "the installed renderer does not run"

# The uninstaller copies itself aside and runs from there: wait for it.
wine 'C:\Program Files\Vantrel\Uninstall.exe' /S
wineserver -w
snapshot >"$work/after"
diff "$work/before" "$work/after" >"$work/trace" || fail "the uninstall left a trace (< before, > after):
$(cat "$work/trace")"
exit "$failed"

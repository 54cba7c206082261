# Sourced by the Windows tests: skips (exit 77) without Wine, then makes a
# scratch folder, $work, holding a Wine prefix of the test's own, so that
# tests never share a registry or an AppData folder and never touch the
# user's ~/.wine. Both go when the test ends, with Wine's processes.
skip() { echo "skipped: $*"; exit 77; }
command -v wine >/dev/null || skip "wine is not installed"

work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-windows-XXXXXX")
export WINEPREFIX="$work/wine" WINEDEBUG=-all
# Neither the .NET nor the web runtime is needed: Wine does not offer them.
export WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; rm -rf "$work"' EXIT

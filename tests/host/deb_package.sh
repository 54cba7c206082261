#!/usr/bin/env bash
# The Debian package, made by scripts/make-deb.sh from this build:
#   - lintian finds no error in it, and every warning left is overridden
#     with its reason;
#   - on a minimal Debian 12 made with debootstrap from the package source
#     that apt uses here (no compiler, no framework, no build dependencies),
#     `apt-get install ./vantrel_….deb` pulls in only runtime dependencies;
#     there the renderer renders the demo, lv2ls lists the plug-in, the
#     app answers --help without a display and man shows the renderer's page;
#   - after `apt-get purge vantrel` no file of the package is left.
# Skipped (77), saying why, where it cannot run: not root, no debootstrap,
# or the package source out of reach.
#   deb_package.sh BUILD_DIR LV2_URI
set -euo pipefail
[ -z "${VANTREL_SKIP_REASON:-}" ] || { echo "skipped: $VANTREL_SKIP_REASON"; exit 77; }
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
uri="$2"

[ "$(id -u)" -eq 0 ] || { echo "skipped: debootstrap and chroot need root"; exit 77; }
command -v debootstrap >/dev/null || { echo "skipped: debootstrap is not installed"; exit 77; }
command -v lintian >/dev/null || { echo "skipped: lintian is not installed"; exit 77; }

# The source apt uses here for Debian 12 itself.
mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)
[ -n "$mirror" ] || mirror="http://deb.debian.org/debian"
python3 -c "import sys, urllib.request; urllib.request.urlopen(sys.argv[1] + '/dists/bookworm/Release', timeout=15)" "$mirror" 2>/dev/null \
    || { echo "skipped: the package source $mirror cannot be reached"; exit 77; }

work="$(mktemp -d)"
root="$work/root"
cleanup() {
    umount "$root/proc" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
started=$(date +%s)

VANTREL_BUILD="$build" "$here/../../scripts/make-deb.sh" "$work" >"$work/make-deb.log" 2>&1 || { cat "$work/make-deb.log"; exit 1; }
deb=$(ls "$work"/vantrel_*_amd64.deb)
echo "made $(basename "$deb")"

lintian_out=$(lintian --fail-on none "$deb" 2>&1 || true)
if grep -qE '^[EW]: ' <<< "$lintian_out"; then
    echo "lintian finds errors or warnings that are not overridden:"; echo "$lintian_out"; exit 1
fi
echo "lintian: no errors, no warnings left"

debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 \
    || { tail -n 20 "$work/debootstrap.log"; exit 1; }
mount -t proc proc "$root/proc" 2>/dev/null || true
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive "$@"; }
echo "a minimal Debian 12 from $mirror"

cp "$deb" "$root/tmp/"
in_root apt-get install -y -q "/tmp/$(basename "$deb")" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
pulled=$(sed -n 's/^Unpacking \([^ :]*\).*/\1/p' "$work/install.log")
echo "installed with: $(echo $pulled)"
if grep -E -- '-dev$|^(g\+\+|gcc|cpp|cmake|juce-|binutils|make|ninja-build)' <<< "$pulled"; then
    echo "the package pulled in build tools or development files"; exit 1
fi

in_root vantrel-render --version
in_root vantrel-render --demo /tmp/demo.wav >/dev/null
[ -s "$root/tmp/demo.wav" ] || { echo "the demo render wrote nothing"; exit 1; }
in_root vantrel --help | grep -q "usage: vantrel" || { echo "vantrel --help did not print its usage"; exit 1; }

in_root apt-get install -y -q --no-install-recommends lilv-utils man-db >"$work/tools.log" 2>&1 || { cat "$work/tools.log"; exit 1; }
in_root lv2ls | grep -qxF "$uri" || { echo "lv2ls does not list $uri"; in_root lv2ls; exit 1; }
in_root man -P cat vantrel-render 2>/dev/null | grep -q -- "--out-dir" || { echo "man vantrel-render shows no page"; exit 1; }
echo "the renderer, the LV2, the app's --help and the manual page work"

files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|')
in_root apt-get purge -y -q vantrel >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; exit 1; }
left=""
while IFS= read -r file; do
    [ -n "$file" ] || continue
    path="$root${file%/}"
    # Shared folders (/usr/bin, /usr/lib/lv2 ...) may stay; nothing that is the package's own may.
    if [ -e "$path" ] && { [ ! -d "$path" ] || [[ "$file" == *Vantrel* || "$file" == */doc/vantrel/ ]]; }; then
        left+="$file "
    fi
done <<< "$files"
[ -z "$left" ] || { echo "left after purge: $left"; exit 1; }
echo "purged: no file of the package is left ($(( $(date +%s) - started )) s in all)"

#!/usr/bin/env bash
# Makes the Debian package vantrel_<version>-1_amd64.deb from the Release
# build, into build/ (or the folder given):
#   scripts/make-deb.sh [OUT_DIR]
#
# Debian's own tools rather than CPack: dpkg-shlibdeps computes the runtime
# dependencies from the binaries, dpkg-deb builds the archive, lintian judges
# it, and every file the package holds is placed here in plain sight, where
# CPack would hide the same steps behind variables.
set -euo pipefail
source "$(dirname "$0")/common.sh"

install_missing_packages
build_all Vantrel_VST3 Vantrel_LV2 Vantrel_Standalone vantrel-render

out_dir="$(mkdir -p "${1:-$VANTREL_BUILD}" && cd "${1:-$VANTREL_BUILD}" && pwd)"
version=$(sed -n 's/^project (Vantrel VERSION \([0-9.]*\).*/\1/p' "$VANTREL_ROOT/CMakeLists.txt")
package_version="$version-1"
deb="$out_dir/vantrel_${package_version}_amd64.deb"
artefacts="$VANTREL_BUILD/Vantrel_artefacts/Release"
work="$VANTREL_BUILD/deb"
root="$work/vantrel"
doc="$root/usr/share/doc/vantrel"
maintainer="Vantrel <packages@vantrel.audio>"

rm -rf "$work"
mkdir -p "$root/DEBIAN" "$root/usr/bin" "$root/usr/lib/vst3" "$root/usr/lib/lv2" "$root/usr/share/man/man1" \
         "$root/usr/share/applications" "$root/usr/share/icons/hicolor/scalable/apps" "$root/usr/share/lintian/overrides" "$doc"

# Plug-ins where hosts look for system-wide ones; programs under the
# lower-case names Debian's policy asks for.
cp -R "$artefacts/VST3/Vantrel.vst3" "$root/usr/lib/vst3/"
cp -R "$artefacts/LV2/Vantrel.lv2" "$root/usr/lib/lv2/"
install -m 755 "$artefacts/Standalone/Vantrel" "$root/usr/bin/vantrel"
install -m 755 "$VANTREL_BUILD/tools/vantrel-render" "$root/usr/bin/vantrel-render"
find "$root/usr/lib" -name '*.so' -exec strip --remove-section=.comment --remove-section=.note --strip-unneeded {} +
strip --remove-section=.comment --remove-section=.note "$root/usr/bin/vantrel" "$root/usr/bin/vantrel-render"

# Manual pages from the programs' own --help, so they never drift from it.
help2man --no-info --name "run the Vantrel audio plug-in over audio files" \
    "$root/usr/bin/vantrel-render" > "$work/vantrel-render.1"
help2man --no-info --name "the Vantrel audio plug-in as a desktop app" \
    "$root/usr/bin/vantrel" > "$work/vantrel.1"
for page in vantrel-render.1 vantrel.1; do
    gzip -9n < "$work/$page" > "$root/usr/share/man/man1/$page.gz"
done

install -m 644 "$VANTREL_ROOT/packaging/vantrel.desktop" "$root/usr/share/applications/vantrel.desktop"
install -m 644 "$VANTREL_ROOT/packaging/vantrel.svg" "$root/usr/share/icons/hicolor/scalable/apps/vantrel.svg"
install -m 644 "$VANTREL_ROOT/packaging/lintian-overrides" "$root/usr/share/lintian/overrides/vantrel"
install -m 644 "$VANTREL_ROOT/packaging/copyright" "$doc/copyright"
gzip -9n < "$VANTREL_ROOT/CHANGELOG.md" > "$doc/changelog.gz"
changelog_date=$(date -u -R ${SOURCE_DATE_EPOCH:+-d "@$SOURCE_DATE_EPOCH"})
printf 'vantrel (%s) unstable; urgency=medium\n\n  * Vantrel %s, packaged from the Release build.\n\n -- %s  %s\n' \
    "$package_version" "$version" "$maintainer" "$changelog_date" | gzip -9n > "$doc/changelog.Debian.gz"

# Runtime dependencies, from the libraries the binaries link.
mkdir -p "$work/debian"
printf 'Source: vantrel\n\nPackage: vantrel\nArchitecture: amd64\n' > "$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O --warnings=0 $(find vantrel/usr -type f \( -name '*.so' -o -path '*/usr/bin/*' \)) \
          | sed -n 's/^shlibs:Depends=//p')

find "$root" -type d -exec chmod 755 {} +
find "$root/usr" -type f ! -path '*/usr/bin/*' -exec chmod 644 {} +
cat > "$root/DEBIAN/control" <<CONTROL
Package: vantrel
Version: $package_version
Architecture: amd64
Maintainer: $maintainer
Installed-Size: $(du -sk --apparent-size "$root/usr" | cut -f1)
Depends: $depends
Section: sound
Priority: optional
Homepage: https://vantrel.audio
Description: audio plug-in that makes a sound thinner (VST3, LV2, app)
 Vantrel takes away low-mid weight and the dense fill between partials and
 overtones above a tracked fundamental, and it can undo soft clipping, while
 what stays sounds as it did.
 .
 This package holds the VST3 and LV2 plug-ins, the standalone app (vantrel)
 and the command-line renderer (vantrel-render), which runs the plug-in over
 audio files and reports their loudness.
CONTROL
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

# Every file dated by the commit, so that the archive itself repeats.
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
fi
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
say "$deb"

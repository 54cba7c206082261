#!/usr/bin/env bash
# Cross-builds, for 64-bit Windows, the libraries Debian does not package
# for MinGW-w64, from Debian 12's own source packages (fetched with
# `apt-get source` through a source list of this script's own; the system's
# lists are not touched), into a prefix cached outside the clone and keyed
# by the packages' versions and this script: a second run takes seconds.
# Prints the prefix on its last line.
#   scripts/windows-deps.sh
set -Eeuo pipefail   # -E: the ERR trap below also fires inside functions
source "$(dirname "$0")/common.sh"

toolchain="$VANTREL_ROOT/cmake/mingw-w64-x86_64.cmake"
host=x86_64-w64-mingw32
cache="${VANTREL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vantrel/windows}"
mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)
[ -n "$mirror" ] || mirror="http://deb.debian.org/debian"

# Every library in the order they need each other, with its source package.
packages=(libogg flac libvorbis opus mpg123 lame libsndfile fftw3 libebur128 libjpeg-turbo libpng1.6 googletest benchmark nlohmann-json3)

apt_dir="$cache/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$cache/sources"
printf 'deb-src %s bookworm main\n' "$mirror" >"$apt_dir/sources.list"
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o APT::Sandbox::User=root)

version_of() { apt-cache "${apt_options[@]}" showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | head -n 1; }

if [ -z "$(version_of fftw3)" ]; then
    apt-get -qq "${apt_options[@]}" update >/dev/null
fi
key=$( { for p in "${packages[@]}"; do printf '%s=%s\n' "$p" "$(version_of "$p")"; done
         cat "$0" "$toolchain"; x86_64-w64-mingw32-g++-posix --version | head -n 1; } | sha256sum | cut -c1-16)
prefix="$cache/prefix-$key"
if [ -f "$prefix/.complete" ]; then
    say "$prefix"
    exit 0
fi

rm -rf "$prefix"
mkdir -p "$prefix"
jobs=$(nproc)
log="$cache/build.log"
: >"$log"

# Unpacked once per version, with Debian's patches applied.
unpack() {
    local package="$1" version
    version=$(version_of "$package")
    local dir="$cache/sources/$package-${version//:/_}"
    if [ ! -d "$dir/tree" ]; then
        rm -rf "$dir" && mkdir -p "$dir"
        (cd "$dir" && apt-get -qq "${apt_options[@]}" source "$package" >>"$log" 2>&1)
        mv "$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1)" "$dir/tree"
    fi
    printf '%s\n' "$dir/tree"
}

cmake_build() {
    local source="$1"; shift
    local build="$source/../build-windows"
    rm -rf "$build"
    cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
          -DVANTREL_WINDOWS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >>"$log" 2>&1
    cmake --build "$build" --parallel "$jobs" >>"$log" 2>&1
    cmake --install "$build" >>"$log" 2>&1
}

autotools_build() {
    local source="$1"; shift
    local build="$source/../build-windows"
    rm -rf "$build" && mkdir -p "$build"
    (cd "$build" && "$source/configure" --host="$host" --prefix="$prefix" --enable-static --disable-shared \
                     CC="$host-gcc-posix" CXX="$host-g++-posix" "$@" >>"$log" 2>&1 \
        && make -j"$jobs" >>"$log" 2>&1 && make install >>"$log" 2>&1)
}

step() { say "  $1"; }
trap 'say "Building the Windows libraries failed; the log is $log"; tail -n 30 "$log"' ERR

say "Cross-building the Windows libraries into $prefix"
step libogg;  cmake_build "$(unpack libogg)" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
# The framework and the renderer link FLAC statically: its headers must not
# ask for the DLL's imports.
step flac;    cmake_build "$(unpack flac)" -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF \
                  -DINSTALL_MANPAGES=OFF -DBUILD_CXXLIBS=OFF -DWITH_OGG=ON
# The renderer's audio files: the file library with the codecs Debian
# builds it with (Vorbis, Opus, MP3 both ways), linked statically like FLAC
# above. Debian's Opus tree lacks a file its CMake build needs; its
# autotools build is complete.
step libvorbis; cmake_build "$(unpack libvorbis)" -DBUILD_TESTING=OFF
step opus;    autotools_build "$(unpack opus)" --disable-doc --disable-extra-programs
step mpg123;  autotools_build "$(unpack mpg123)" --with-cpu=x86-64 --disable-components --enable-libmpg123 --disable-modules
step lame;    autotools_build "$(unpack lame)" --disable-frontend --disable-decoder --disable-gtktest
step libsndfile; cmake_build "$(unpack libsndfile)" -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_CPACK=OFF \
                     -DINSTALL_MANPAGES=OFF -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=ON -DCMAKE_PREFIX_PATH="$prefix" \
                     -DCMAKE_C_FLAGS=-DFLAC__NO_DLL
# FFTW as Debian configures its double library for amd64 (SSE2 and AVX
# kernels), so that the wisdom shipped with the plug-in gives the same plans.
step fftw3;   autotools_build "$(unpack fftw3)" --enable-sse2 --enable-avx --disable-fortran --disable-doc --with-our-malloc
step libebur128; cmake_build "$(unpack libebur128)" -DBUILD_STATIC_LIBS=ON
step libjpeg-turbo
jpeg_source=$(unpack libjpeg-turbo)
cmake_build "$jpeg_source" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF -DWITH_JPEG8=ON
# The framework includes this private header, which the install leaves out.
cp "$jpeg_source/jpegint.h" "$prefix/include/"
# The framework reads the library's declarations inside a namespace of its
# own after windows.h; the header must declare its boolean type there too
# rather than rely on the global one windows.h brings (the same type).
sed -i 's|^#ifndef __RPCNDR_H__ .*|#if 1|' "$prefix/include/jconfig.h"
step libpng;  cmake_build "$(unpack libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
step googletest; cmake_build "$(unpack googletest)" -Dgtest_disable_pthreads=OFF
# For the engine's benchmark under Wine, beside the Linux one.
step benchmark; cmake_build "$(unpack benchmark)" -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_WERROR=OFF \
                    -DGIT_VERSION=0.0.0   # Debian takes the version from git, absent here: use the project's
# Header-only, but its headers must not come from the build machine's
# /usr/include, whose C library headers would stand in for Windows' own.
step nlohmann-json; cmake_build "$(unpack nlohmann-json3)" -DJSON_BuildTests=OFF -DJSON_Install=ON

trap - ERR
touch "$prefix/.complete"
say "$prefix"

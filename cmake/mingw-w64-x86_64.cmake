# Cross-building for 64-bit Windows with Debian's MinGW-w64 (POSIX threads,
# so that std::thread and the C++ memory model work as on Linux).
#   cmake -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DVANTREL_WINDOWS_PREFIX=<what scripts/windows-deps.sh printed>
# Programs built here run under Wine, which CTest uses as the emulator.
set (CMAKE_SYSTEM_NAME Windows)
set (CMAKE_SYSTEM_PROCESSOR x86_64)

set (triplet x86_64-w64-mingw32)
set (CMAKE_C_COMPILER ${triplet}-gcc-posix)
set (CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set (CMAKE_RC_COMPILER ${triplet}-windres)

# The libraries cross-built from Debian's sources, and Debian's own MinGW
# packages (zlib); programs of the build machine are found as usual.
if (NOT VANTREL_WINDOWS_PREFIX AND DEFINED ENV{VANTREL_WINDOWS_PREFIX})
    set (VANTREL_WINDOWS_PREFIX "$ENV{VANTREL_WINDOWS_PREFIX}")
endif ()
set (ENV{VANTREL_WINDOWS_PREFIX} "${VANTREL_WINDOWS_PREFIX}")   # for the compiler checks' own projects
set (CMAKE_FIND_ROOT_PATH ${VANTREL_WINDOWS_PREFIX} /usr/${triplet})
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set (ENV{PKG_CONFIG_LIBDIR} "${VANTREL_WINDOWS_PREFIX}/lib/pkgconfig:/usr/${triplet}/lib/pkgconfig")
set (ENV{PKG_CONFIG_PATH} "")

# Static archives first, so that what is built imports only Windows' own DLLs.
set (CMAKE_FIND_LIBRARY_SUFFIXES .a .lib .dll.a)

# Wine runs what the build runs (the LV2 helper) in a prefix of the build's
# own, never in the user's ~/.wine, and without offering its .NET and web
# runtimes.
set (CMAKE_CROSSCOMPILING_EMULATOR env "WINEPREFIX=${CMAKE_BINARY_DIR}/wine" WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=" wine)

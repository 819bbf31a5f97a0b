#!/usr/bin/env bash
# Cross-builds the Qt-free parts for 64-bit Windows (mingw-w64) and runs their tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

# CMAKE_BUILD_PARALLEL_LEVEL bounds the builds and the tests alike on a shared machine.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# The Linux command line whose installers the Windows one must match.
cmake -S . -B build-win-host -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DQUILLPACK_WITH_QT=OFF
cmake --build build-win-host --target quillpack-cli

cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DQUILLPACK_HOST_CLI="$PWD/build-win-host/bin/quillpack-cli"
cmake --build build-win

# Debian 12's wine64 package keeps its loader and server outside PATH.
wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=$(command -v wine64 || command -v wine)
wineserver=/usr/lib/wine/wineserver64
[[ -x $wineserver ]] || wineserver=$(command -v wineserver)

# A fresh prefix of our own: no display, no window, no offer to install Mono or Gecko.
prefix=$(mktemp -d "${TMPDIR:-/tmp}/quillpack-wine.XXXXXX")
cleanup() {
    WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
    rm -rf "$prefix"
}
trap cleanup EXIT
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
# Under the C locale Wine's ANSI code page is 1252, and file names reach Linux as UTF-8.
export LANG=C.UTF-8 LC_ALL=C.UTF-8

# One server for the whole run, so each test starts in a fraction of a second.
"$wineserver" -p
if ! "$wine" wineboot -i >"$prefix/wineboot.log" 2>&1; then
    cat "$prefix/wineboot.log" >&2
    echo "test-windows.sh: Wine could not set up its prefix" >&2
    exit 1
fi
ctest --test-dir build-win --output-on-failure -j "$jobs"

# The zip for Windows users: quillpack-cli.exe with locale/ and lang.lst beside it.
(cd build-win && cpack -G ZIP)
echo "The Windows zip: $(ls "$PWD"/build-win/quillpack-cli-*-windows-x86_64.zip)"

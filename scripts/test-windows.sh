#!/usr/bin/env bash
# Cross-builds the Windows programs (mingw-w64): the command line, and the desktop program on
# plain Win32; runs their tests under Wine on a virtual display (Xvfb), and packs the zip and
# the setup program.
set -euo pipefail
cd "$(dirname "$0")/.."

# CMAKE_BUILD_PARALLEL_LEVEL bounds the builds and the tests alike on a shared machine.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

if [[ ${1:-} != --under-display ]]; then
    # The Linux command line whose installers the Windows one must match.
    cmake -S . -B build-win-host -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DQUILLPACK_WITH_QT=OFF
    cmake --build build-win-host --target quillpack-cli

    cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
        -DQUILLPACK_HOST_CLI="$PWD/build-win-host/bin/quillpack-cli"
    cmake --build build-win

    # The windows' tests need a display: Xvfb on a free number of its own choosing.
    exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" --under-display
fi

# Debian 12's wine64 package keeps its loader and server outside PATH.
wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=$(command -v wine64 || command -v wine)
wineserver=/usr/lib/wine/wineserver64
[[ -x $wineserver ]] || wineserver=$(command -v wineserver)

# A fresh prefix of our own: no offer to install Mono or Gecko, no menu entries on the host.
prefix=$(mktemp -d "${TMPDIR:-/tmp}/quillpack-wine.XXXXXX")
cleanup() {
    WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
    rm -rf "$prefix"
}
trap cleanup EXIT
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset WAYLAND_DISPLAY
# Under the C locale Wine's ANSI code page is 1252, and file names reach Linux as UTF-8.
export LANG=C.UTF-8 LC_ALL=C.UTF-8

# One server for the whole run, so each test starts in a fraction of a second.
"$wineserver" -p
if ! "$wine" wineboot -i >"$prefix/wineboot.log" 2>&1; then
    cat "$prefix/wineboot.log" >&2
    echo "test-windows.sh: Wine could not set up its prefix" >&2
    exit 1
fi
# The faces the windows are drawn for, Wine's Tahoma and MS Sans Serif (Debian's fonts-wine):
# this Wine reads them from the prefix's font folder, not from its own data folder.
cp /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/"
# The drive the tests map for themselves is there when the server starts again: it learns the
# drive letters once, and only then does the folder chooser's drive box list it.
sh tests/windows/map-drive.sh map q: "$PWD/build-win/tests/windows/drive-q"
"$wineserver" -k
"$wineserver" -w
"$wineserver" -p
# The system's own processes start again now, not inside the first test's time.
"$wine" wineboot >>"$prefix/wineboot.log" 2>&1
ctest --test-dir build-win --output-on-failure -j "$jobs"

# For Windows users: the zip (the programs with locale/, lang.lst and the licence beside them)
# and the setup program, which the build has made.
(cd build-win && cpack -G ZIP)
echo "The Windows zip: $(ls "$PWD"/build-win/quillpack-cli-*-windows-x86_64.zip)"
echo "The setup program: $(ls "$PWD"/build-win/quillpack-*-setup.exe)"

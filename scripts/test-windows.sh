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

# One server for the whole run, so each test starts in a fraction of a second.
. scripts/wine-prefix.sh
wine_prefix quillpack-wine
"$wineserver" -p
wine_boot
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
echo "The Windows zip: $(ls "$PWD"/build-win/quillpack-[0-9]*-windows-x86_64.zip)"
echo "The setup program: $(ls "$PWD"/build-win/quillpack-*-setup.exe)"

#!/usr/bin/env bash
# Starts the Windows desktop program under Wine on a virtual X display (Xvfb) and saves a
# picture of its main window, frame and menu bar included, as the README shows it, in the
# language stored for it. Wine draws the frame itself, in a Wine desktop of its own.
#   scripts/screenshot-windows.sh [--lang CODE] [PROGRAM] [PICTURE]
#   defaults: English (nothing stored), build-win/bin/quillpack.exe, docs/windows-window.png
# Needs Debian's wine64, fonts-wine, xvfb and imagemagick; scripts/test-windows.sh builds
# the program.
set -euo pipefail
cd "$(dirname "$0")/.."
language=""
if [[ ${1:-} == --lang ]]; then
    language=${2:?"screenshot-windows.sh: --lang needs a language code"}
    shift 2
fi
program=${1:-build-win/bin/quillpack.exe}
picture=${2:-docs/windows-window.png}
[[ -f $program ]] || { echo "screenshot-windows.sh: no $program; run scripts/test-windows.sh" >&2; exit 2; }
for tool in xvfb-run import convert; do
    command -v "$tool" >/dev/null ||
        { echo "screenshot-windows.sh: $tool is missing (apt-get install xvfb imagemagick)" >&2; exit 2; }
done
if [[ ${SCREENSHOT_UNDER_DISPLAY:-} != 1 ]]; then
    SCREENSHOT_UNDER_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
        "$0" ${language:+--lang "$language"} "$program" "$picture"
fi

. scripts/wine-prefix.sh
wine_prefix quillpack-shot
wine_boot
if [[ -n $language ]]; then
    # As the language chooser stores it.
    "$wine" reg add 'HKCU\Software\Tallowmere\Quillpack' /v Language /t REG_SZ /d "$language" /f \
        >/dev/null 2>&1
fi
"$wineserver" -w

"$wine" explorer /desktop=Quillpack,640x540 "$program" >/dev/null 2>&1 &
window=""
for _ in $(seq 200); do
    window=$(xwininfo -root -tree 2>/dev/null | awk '/"Quillpack - Wine desktop"/ { print $1; exit }')
    [[ -n $window ]] && xwininfo -root -tree 2>/dev/null | grep -q '"Quillpack 1.0"\|"Quillpack' &&
        break
    sleep 0.1
done
[[ -n $window ]] || { echo "screenshot-windows.sh: the Wine desktop did not show" >&2; exit 1; }
sleep 3  # the program's start and first paint
mkdir -p "$(dirname "$picture")"
# The desktop around the window is one colour: trimmed away, the window stays.
import -window "$window" "$prefix/desktop.png"
convert "$prefix/desktop.png" -bordercolor "$(convert "$prefix/desktop.png" -format '%[pixel:p{1,1}]' info:)" \
    -border 1 -trim +repage "$picture"
echo "$picture"

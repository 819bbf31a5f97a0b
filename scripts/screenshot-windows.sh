#!/usr/bin/env bash
# Starts the Windows desktop program under Wine on a virtual X display (Xvfb) and saves a
# picture of its main window, frame and menu bar included, as the README shows it, in the
# language stored for it. Wine draws the frame itself, in a Wine desktop of its own.
#   scripts/screenshot-windows.sh [--lang CODE] [--dpi N] [--font POINTS] [--open WINDOW]
#                                 [PROGRAM] [PICTURE]
#   defaults: English (nothing stored), 96 dpi, the system's message font, the main window alone,
#   build-win/bin/quillpack.exe, docs/windows-window.png
# --open about, language or folder opens that window over the main one by its keys (the Help
# menu's About, Program > Choose language, the project folder's "..."), and the picture
# shows both.
# Needs Debian's wine64, fonts-wine, xvfb, imagemagick and xdotool; scripts/test-windows.sh
# builds the program.
set -euo pipefail
cd "$(dirname "$0")/.."
language=""
dpi=96
points=""
open=""
while [[ ${1:-} == --* ]]; do
    case $1 in
        --lang) language=${2:?"screenshot-windows.sh: --lang needs a language code"} ;;
        --dpi) dpi=${2:?"screenshot-windows.sh: --dpi needs a number"} ;;
        --font) points=${2:?"screenshot-windows.sh: --font needs a size in points"} ;;
        --open) open=${2:?"screenshot-windows.sh: --open needs about, language or folder"} ;;
        *) echo "screenshot-windows.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done
case $open in
    "" | about | language | folder) ;;
    *) echo "screenshot-windows.sh: --open takes about, language or folder, not $open" >&2; exit 2 ;;
esac
[[ $dpi =~ ^[0-9]+$ ]] || { echo "screenshot-windows.sh: --dpi takes a number, not $dpi" >&2; exit 2; }
[[ -z $points || $points =~ ^[0-9]+$ ]] ||
    { echo "screenshot-windows.sh: --font takes a number of points, not $points" >&2; exit 2; }
program=${1:-build-win/bin/quillpack.exe}
picture=${2:-docs/windows-window.png}
[[ -f $program ]] || { echo "screenshot-windows.sh: no $program; run scripts/test-windows.sh" >&2; exit 2; }
for tool in xvfb-run import convert xdotool; do
    command -v "$tool" >/dev/null ||
        { echo "screenshot-windows.sh: $tool is missing (apt-get install xvfb imagemagick xdotool)" >&2; exit 2; }
done
if [[ ${SCREENSHOT_UNDER_DISPLAY:-} != 1 ]]; then
    SCREENSHOT_UNDER_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp" \
        "$0" ${language:+--lang "$language"} --dpi "$dpi" ${points:+--font "$points"} \
        ${open:+--open "$open"} "$program" \
        "$picture"
fi

. scripts/wine-prefix.sh
wine_prefix quillpack-shot
wine_boot
if [[ -n $language ]]; then
    # As the language chooser stores it.
    "$wine" reg add 'HKCU\Software\Tallowmere\Quillpack' /v Language /t REG_SZ /d "$language" /f \
        >/dev/null 2>&1
fi
# The screen's dots per inch, as the display settings store them.
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
"$wine" reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
le32() {
    local v=$(($1 & 0xFFFFFFFF))
    printf '%02x%02x%02x%02x' $((v & 255)) $((v >> 8 & 255)) $((v >> 16 & 255)) $((v >> 24 & 255))
}
grow=9
if [[ -n $points ]]; then
    # The message font as the display settings store it: a LOGFONTW of Tahoma at that size.
    name=Tahoma face=""
    for ((i = 0; i < 32; i++)); do
        c=${name:i:1}
        [[ -n $c ]] && face+=$(printf '%02x00' "'$c") || face+=0000
    done
    logfont=$(le32 $((-points * dpi / 72)))$(le32 0)$(le32 0)$(le32 0)$(le32 400)0000000000000000$face
    "$wine" reg add 'HKCU\Control Panel\Desktop\WindowMetrics' /v MessageFont /t REG_BINARY \
        /d "$logfont" /f >/dev/null 2>&1
    ((points > grow)) && grow=$points
fi
"$wineserver" -w

# Large enough for the main window and a dialog over it at 144 dpi, and as it grows with a
# larger font.
size=$((640 * dpi * grow / 96 / 9))x$((540 * dpi * grow / 96 / 9))
"$wine" explorer /desktop=Quillpack,"$size" "$program" >/dev/null 2>&1 &
window=""
for _ in $(seq 200); do
    window=$(xwininfo -root -tree 2>/dev/null | awk '/"Quillpack - Wine desktop"/ { print $1; exit }')
    [[ -n $window ]] && xwininfo -root -tree 2>/dev/null | grep -q '"Quillpack 1.0"\|"Quillpack' &&
        break
    sleep 0.1
done
[[ -n $window ]] || { echo "screenshot-windows.sh: the Wine desktop did not show" >&2; exit 1; }
sleep 3  # the program's start and first paint
if [[ -n $open ]]; then
    # Wine takes keys once the desktop has been clicked: on the banner, which takes no focus.
    # F10 then takes the menu bar to its first menu, File; Right goes on to Program and Help.
    case $open in
        about) keys=(F10 Right Right Down Down Return) ;;
        language) keys=(F10 Right Down Down Return) ;;
        folder) keys=(Tab space) ;;  # the folder's "...", second in the tab order
    esac
    xdotool mousemove --window "$window" $((${size%x*} / 2)) $((${size#*x} * 35 / 100)) click 1
    sleep 0.5
    for key in "${keys[@]}"; do
        xdotool key "$key"
        sleep 0.3
    done
    sleep 2  # the window's opening and first paint
fi
mkdir -p "$(dirname "$picture")"
# The desktop around the window is one colour: trimmed away, the window stays.
import -window "$window" "$prefix/desktop.png"
convert "$prefix/desktop.png" -bordercolor "$(convert "$prefix/desktop.png" -format '%[pixel:p{1,1}]' info:)" \
    -border 1 -trim +repage "$picture"
echo "$picture"

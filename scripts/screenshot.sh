#!/usr/bin/env bash
# Starts the desktop program on a virtual X display (Xvfb) and saves a picture of its real
# window, menu bar included, as the README shows it, in the language stored for it.
#   scripts/screenshot.sh [--lang CODE] [--font POINTS] [PROGRAM] [PICTURE]
#   defaults: English (nothing stored), the desktop's ordinary font, build/bin/quillpack,
#   docs/main-window.png. --font sets the desktop font's size through Qt's KDE theme.
# Needs Debian's xvfb, x11-utils (xwininfo) and imagemagick (import).
set -euo pipefail
cd "$(dirname "$0")/.."
language=""
if [[ ${1:-} == --lang ]]; then
    language=${2:?"screenshot.sh: --lang needs a language code"}
    shift 2
fi
points=""
if [[ ${1:-} == --font ]]; then
    points=${2:?"screenshot.sh: --font needs a size in points"}
    shift 2
fi
program=${1:-build/bin/quillpack}
picture=${2:-docs/main-window.png}
[[ -x $program ]] || { echo "screenshot.sh: no $program; build first" >&2; exit 2; }
for tool in Xvfb xwininfo import; do
    command -v "$tool" >/dev/null ||
        { echo "screenshot.sh: $tool is missing (apt-get install xvfb x11-utils imagemagick)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quillpack-shot.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/run" "$work/config"
if [[ -n $language ]]; then
    # As the language chooser stores it.
    mkdir -p "$work/config/Tallowmere"
    printf '[General]\nLanguage=%s\n' "$language" >"$work/config/Tallowmere/Quillpack.conf"
fi

theme=()
if [[ -n $points ]]; then
    printf '[General]\nfont=DejaVu Sans,%s,-1,5,50,0,0,0,0,0\n' "$points" >"$work/config/kdeglobals"
    theme=(QT_QPA_PLATFORMTHEME=kde KDE_SESSION_VERSION=5 KDE_FULL_SESSION=true)
fi

# Xvfb picks a free display number and writes it to the descriptor.
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 10 number <&"$fd" || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$number

# Its own settings (English when nothing is stored) and runtime folder, so no running copy.
env "${theme[@]}" XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=xcb \
    "$program" &
pids+=($!)
window=""
for _ in $(seq 100); do
    window=$(xwininfo -root -tree 2>/dev/null | awk '/"Quillpack 1\.0"/ { print $1; exit }')
    [[ -n $window ]] && break
    sleep 0.1
done
[[ -n $window ]] || { echo "screenshot.sh: the window did not show" >&2; exit 1; }
sleep 1  # the first paint
mkdir -p "$(dirname "$picture")"
import -window "$window" "$picture"
echo "$picture"

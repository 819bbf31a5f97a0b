#!/bin/sh
# window-caption.sh PROGRAM WORK TEXT
# Starts PROGRAM on a virtual X display of its own and waits until one of its top-level
# windows carries a caption containing TEXT. The caption is read the way a window manager
# reads it, from the X server's window names, so the program needs no test hook.
set -eu
program=$1
work=$2
text=$3
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY QUILLPACK_LOCALE_DIR
# Xvfb takes a free display itself and says which (-displayfd): a number chosen beforehand, as
# xvfb-run -a does, may be taken by another server starting at the same time.
: >"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
until grep -q . "$work/display"; do
    if ! kill -0 $xvfb 2>/dev/null; then
        echo "Xvfb did not start:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.1
done
DISPLAY=:$(cat "$work/display") sh -c '
    "$1" >"$2/window.log" 2>&1 &
    pid=$!
    found=1
    # A minute at most, a guard against a hang: the loop ends as soon as the program does.
    for attempt in $(seq 1 600); do
        if xwininfo -root -tree 2>/dev/null | grep -F "\"" | grep -qF "$3"; then
            found=0
            break
        fi
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    xwininfo -root -tree >"$2/windows.txt" 2>&1 || true
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
    exit $found
' sh "$program" "$work" "$text" && exit 0
echo "no window named with \"$text\"; the windows were:" >&2
cat "$work/windows.txt" >&2 || true
cat "$work/window.log" >&2 || true
exit 1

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
xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
    "$1" >"$2/window.log" 2>&1 &
    pid=$!
    found=1
    for attempt in $(seq 1 100); do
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

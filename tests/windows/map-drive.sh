#!/bin/sh
# map|unmap DRIVE FOLDER: points a drive letter of the Wine prefix the tests run in at FOLDER,
# an empty folder made for it, or takes the letter and the folder away again.
set -eu
action=$1
drive=$2
folder=$3
prefix=${WINEPREFIX:-$HOME/.wine}
link=$prefix/dosdevices/$drive

case $action in
map)
    if [ -L "$link" ] && [ "$(readlink "$link")" != "$folder" ]; then
        echo "$link already leads to $(readlink "$link"); not replacing it" >&2
        exit 1
    fi
    rm -rf "$folder"
    mkdir -p "$folder" "$prefix/dosdevices"
    ln -sfn "$folder" "$link"
    ;;
unmap)
    if [ -L "$link" ] && [ "$(readlink "$link")" = "$folder" ]; then
        rm -f "$link"
    fi
    rm -rf "$folder"
    ;;
*)
    echo "usage: $0 map|unmap DRIVE FOLDER" >&2
    exit 2
    ;;
esac

# Sourced by the scripts that run the Windows programs: sets $wine and $wineserver, and makes a
# fresh Wine prefix of our own (removed on exit), with the faces the windows are drawn for.
#   wine_prefix NAME   makes the prefix, named after NAME in $TMPDIR, and points Wine at it
#   wine_boot          sets the prefix up

# Debian 12's wine64 package keeps its loader and server outside PATH.
wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=$(command -v wine64 || command -v wine)
wineserver=/usr/lib/wine/wineserver64
[[ -x $wineserver ]] || wineserver=$(command -v wineserver)

wine_prefix() {
    # No offer to install Mono or Gecko, no menu entries on the host.
    prefix=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    trap 'WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true; rm -rf "$prefix"' EXIT
    export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    unset WAYLAND_DISPLAY
    # Under the C locale Wine's ANSI code page is 1252, and file names reach Linux as UTF-8.
    export LANG=C.UTF-8 LC_ALL=C.UTF-8
}

wine_boot() {
    if ! "$wine" wineboot -i >"$prefix/wineboot.log" 2>&1; then
        cat "$prefix/wineboot.log" >&2
        echo "$(basename "$0"): Wine could not set up its prefix" >&2
        exit 1
    fi
    # Wine's Tahoma and MS Sans Serif (Debian's fonts-wine): this Wine reads them from the
    # prefix's font folder, not from its own data folder.
    cp /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/"
}

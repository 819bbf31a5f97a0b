#!/bin/sh
# Runs a test program as nobody when started as root; skipped (77) for any other user, whose own
# run of the tests already covers it. The program, with the catalogs and language list beside
# it, is copied to a folder of its own first: the checkout may lie where nobody cannot enter
# (a home folder of mode 0700, a mktemp -d folder).
if [ "$(id -u)" != 0 ]; then
    echo "not root: the tests ran as this user already"
    exit 77
fi
program=$1
shift
as_nobody() {
    setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/nonexistent "$@"
}
copy=
for base in "${TMPDIR:-/tmp}" /tmp; do
    copy=$(mktemp -d "$base/quillpack-unprivileged.XXXXXX" 2>/dev/null) || continue
    chmod 755 "$copy"
    if as_nobody test -x "$copy"; then
        break
    fi
    rm -rf "$copy"
    copy=
done
if [ -z "$copy" ]; then
    echo "skipped: no temporary folder that nobody can enter (tried ${TMPDIR:-/tmp} and /tmp)"
    exit 77
fi
trap 'rm -rf "$copy"' EXIT
from=$(dirname "$program")
cp "$program" "$copy/" || exit 1
for beside in locale lang.lst; do
    if [ -e "$from/$beside" ]; then
        cp -R "$from/$beside" "$copy/" || exit 1
    fi
done
chmod -R a+rX "$copy"
mkdir "$copy/tmp" && chmod 1777 "$copy/tmp"
cd "$copy" || exit 1
as_nobody env TMPDIR="$copy/tmp" "./$(basename "$program")" "$@"

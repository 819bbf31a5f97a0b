#!/bin/sh
# Runs a command as nobody when started as root; skipped (77) for any other user, whose own
# run of the tests already covers it.
if [ "$(id -u)" != 0 ]; then
    echo "not root: the tests ran as this user already"
    exit 77
fi
exec setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/nonexistent "$@"

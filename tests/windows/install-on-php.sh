#!/bin/sh
# install-on-php.sh INSTALLER FOLDER
# Runs an installer's installation on a real PHP server (php -S on 127.0.0.1, $QUILLPACK_PHP or
# php) in FOLDER, which must not exist yet, and fails unless the run reports that it is done.
set -eu
installer=$1
folder=$2
php=${QUILLPACK_PHP:-php}

mkdir "$folder"
name=installer_qLp.php
cp "$installer" "$folder/$name"

# A free port, taken again if another process gets it first: the server's own word that it
# listens tells it from one that another process started there.
ready=0
for attempt in 1 2 3 4 5; do
    port=$("$php" -r '$s = stream_socket_server("tcp://127.0.0.1:0");
        echo substr(strrchr(stream_socket_get_name($s, false), ":"), 1);')
    "$php" -S "127.0.0.1:$port" -t "$folder" >"$folder.server.log" 2>&1 &
    server=$!
    while kill -0 "$server" 2>/dev/null; do
        if grep -qF "(http://127.0.0.1:$port) started" "$folder.server.log"; then
            ready=1
            break
        fi
        sleep 0.1
    done
    [ "$ready" = 1 ] && break
    wait "$server" 2>/dev/null || true
done
if [ "$ready" != 1 ]; then
    echo "install-on-php.sh: php -S did not start:" >&2
    cat "$folder.server.log" >&2
    exit 1
fi

status=0
"$php" -r 'echo file_get_contents($argv[1]);' \
    "http://127.0.0.1:$port/$name?action=install" >"$folder.answer" || status=$?
kill "$server"
wait "$server" 2>/dev/null || true
if [ "$status" != 0 ] || ! grep -q '^Done\. Now redirecting to ' "$folder.answer"; then
    echo "install-on-php.sh: the installation in $folder did not finish:" >&2
    cat "$folder.answer" >&2
    exit 1
fi

#!/usr/bin/env bash
# The two-file layout on 1 GiB of random bytes: packing with --data-file against --large, and
# installing from the two files through `php -S` under memory_limit=32M and
# max_execution_time=5 (each step asked for as the page asks for it, with curl) against
# `base64 -d` of the same text; the PHP process's peak memory from /usr/bin/time.
#   bench/data_file.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-3}
cli=$(cd "$build" && pwd)/bin/quillpack-cli
[[ -x $cli ]] || { echo "no $cli: build first (cmake --build build)" >&2; exit 2; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }
php=${PHP:-php}
port=${PORT:-8951}
work=$here/work/datafile
mkdir -p "$work"
project=$work/project
if [[ ! -f $project/.complete ]]; then
    rm -rf "$project"
    python3 "$here/make_tree.py" file "$project/random.bin" 1024
    echo '<?php' >"$project/index.php"
    touch "$project/.complete"
fi

seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

pack_large=() pack_data=()
# Each run writes into a folder without the other's files: replacing a file of a GiB costs its
# deletion too.
for _ in $(seq "$runs"); do
    rm -f "$work"/big_qLp*.php
    sync
    pack_large+=("$(seconds "$cli" "$project" --name big --first-file index.php --output "$work" --large)")
    rm -f "$work"/big_qLp*.php
    sync
    pack_data+=("$(seconds "$cli" "$project" --name big --first-file index.php --output "$work" --data-file)")
done
large=$(printf '%s\n' "${pack_large[@]}" | median)
data=$(printf '%s\n' "${pack_data[@]}" | median)

# The data file's Base64 text alone, decoded by base64 -d.
text=$work/text.b64
grep -v "^'\|^END \|^<?php\|^VOLUME " "$work/big_qLp-data.php" | tr -d '\r' >"$text"
decode=$(seconds sh -c "base64 -d '$text' >'$work/decoded.bin'")
rm -f "$work/decoded.bin" "$text"

# One installation from the two files in an empty folder.
site=$work/site
rm -rf "$site"
mkdir -p "$site"
cp "$work/big_qLp.php" "$work/big_qLp-data.php" "$site/"
/usr/bin/time -f %M -o "$work/php.rss" "$php" -d memory_limit=32M -d max_execution_time=5 \
    -S "127.0.0.1:$port" -t "$site" >/dev/null 2>&1 &
server=$!
for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done
start=$(date +%s.%N)
url="http://127.0.0.1:$port/big_qLp.php?action=step"
steps=0
while true; do
    body=$(curl -s "$url")
    steps=$((steps + 1))
    if [[ $body == *"<!--QP-NEXT:"* ]]; then
        next=${body#*<!--QP-NEXT:}
        url="http://127.0.0.1:$port${next%%-->*}"
    else
        break
    fi
done
end=$(date +%s.%N)
# GNU time waits on: the server itself is stopped, by its process id.
kill "$(pgrep -P "$server")"
wait "$server" 2>/dev/null || true
[[ $body == *"<!--QP-END-->"* ]] || { echo "the installation failed: ${body: -300}" >&2; exit 1; }
cmp "$site/random.bin" "$project/random.bin"
[[ ! -e $site/big_qLp.php && ! -e $site/big_qLp-data.php ]] || { echo "installer left" >&2; exit 1; }
install=$(python3 -c "print('%.1f' % ($end - $start))")
rss=$(($(tail -1 "$work/php.rss") / 1024))

cat <<REPORT
| 1 GiB of random bytes | seconds |
|---|---:|
| pack --large | $large |
| pack --data-file | $data ($(python3 -c "print('%.2f' % ($data / $large))")x of --large) |
| install from the two files, memory_limit=32M, max_execution_time=5 ($steps steps) | $install |
| base64 -d of the same text | $decode (the install takes $(python3 -c "print('%.1f' % ($install / $decode))")x as long) |

Peak memory of the PHP process (php -S, all steps): $rss MiB.
REPORT

#!/usr/bin/env bash
# Compressed installers of real applications: the installer of each layout with and without
# --compress against `zip -9 -r` of the same tree, the pack times, and one installation of the
# ordinary installer through `php -S` (one request, memory_limit=1G so that both load) with and
# without --compress, checked byte for byte against the tree. Prints Markdown tables.
#   bench/compressed_apps.sh [BUILD_DIR] [NAME=DIR]...
# Without NAME=DIR: Debian's WordPress and phpMyAdmin (apt-get download, unpacked with
# dpkg-deb -x, links removed) in bench/work/apps.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
shift || true
cli=$(cd "$build" && pwd)/bin/quillpack-cli
[[ -x $cli ]] || { echo "no $cli: build first (cmake --build build)" >&2; exit 2; }
php=${PHP:-php}
port=${PORT:-8953}
work=$here/work/apps
mkdir -p "$work"

unpack() {
    local package=$1 dir=$work/$1
    if [[ ! -d $dir ]]; then
        (cd "$work" && apt-get download "$package" >/dev/null)
        mkdir -p "$dir"
        dpkg-deb -x "$work/${package}"_*.deb "$dir"
        find "$dir" -type l -delete
    fi
}
trees=("$@")
if ((${#trees[@]} == 0)); then
    unpack wordpress
    unpack phpmyadmin
    trees=("WordPress=$work/wordpress/usr/share/wordpress"
           "phpMyAdmin=$work/phpmyadmin/usr/share/phpmyadmin")
fi

seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The median of three runs of a command, in seconds.
timed() { for _ in 1 2 3; do seconds "$@"; done | median; }
bytes_of() { cat "$@" | wc -c; }
# One run of a command, in milliseconds of wall time.
milliseconds() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

# One installation of the installer alone in an empty folder; prints the request's seconds.
install_time() {
    local installer=$1 tree=$2 site=$work/site
    rm -rf "$site"
    mkdir -p "$site"
    cp "$installer" "$site/app_qLp.php"
    "$php" -d memory_limit=1G -d max_execution_time=0 -S "127.0.0.1:$port" -t "$site" \
        >/dev/null 2>&1 &
    local server=$!
    for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done
    local start end out
    start=$(date +%s.%N)
    out=$(curl -s "http://127.0.0.1:$port/app_qLp.php?action=install")
    end=$(date +%s.%N)
    kill "$server"
    wait "$server" 2>/dev/null || true
    [[ $out == *"Done. Now redirecting to"* ]] || { echo "install failed: ${out: -300}" >&2; exit 1; }
    diff -r "$tree" "$site" >/dev/null || { echo "the installed tree differs" >&2; exit 1; }
    python3 -c "print('%.2f' % ($end - $start))"
}

echo "| application | files | bytes | layout | installer | with --compress | zip -9 -r | of zip |"
echo "|---|---:|---:|---|---:|---:|---:|---:|"
times=()
for entry in "${trees[@]}"; do
    name=${entry%%=*}
    tree=${entry#*=}
    index=$(cd "$tree" && ls index.php 2>/dev/null || find . -name '*.php' | head -1)
    files=$(find "$tree" -type f | wc -l)
    size=$(find "$tree" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
    rm -f "$work/app.zip"
    zip_time=$(timed sh -c "rm -f '$work/app.zip'; cd '$tree' && zip -9 -r -q '$work/app.zip' .")
    zip=$(bytes_of "$work/app.zip")
    out=$work/out
    for layout in ordinary large data-file; do
        options=()
        [[ $layout == large ]] && options=(--large)
        [[ $layout == data-file ]] && options=(--data-file)
        sizes=()
        for compress in "" --compress; do
            rm -rf "$out"
            mkdir -p "$out"
            "$cli" "$tree" --name app --first-file "$index" --sorted --output "$out" \
                "${options[@]}" $compress >/dev/null
            sizes+=("$(bytes_of "$out"/app_qLp*.php)")
        done
        ratio=$(python3 -c "print('%.3f' % (${sizes[1]} / $zip))")
        echo "| $name | $files | $size | $layout | ${sizes[0]} | ${sizes[1]} | $zip | $ratio |"
    done
    # The two packs in turn, so that both meet the same load of a shared machine; medians of
    # seven runs each, in milliseconds of wall time.
    rm -rf "$out" "$out-compressed"
    mkdir -p "$out" "$out-compressed"
    plain_runs=()
    compressed_runs=()
    for _ in 1 2 3 4 5 6 7; do
        plain_runs+=("$(milliseconds "$cli" "$tree" --name app --first-file "$index" --sorted \
            --output "$out")")
        compressed_runs+=("$(milliseconds "$cli" "$tree" --name app --first-file "$index" \
            --sorted --output "$out-compressed" --compress)")
    done
    pack=$(printf '%s\n' "${plain_runs[@]}" | median)
    pack_compressed=$(printf '%s\n' "${compressed_runs[@]}" | median)
    cp "$out/app_qLp.php" "$work/plain_qLp.php"
    cp "$out-compressed/app_qLp.php" "$work/compressed_qLp.php"
    install=$(for _ in 1 2 3; do install_time "$work/plain_qLp.php" "$tree"; done | median)
    install_compressed=$(for _ in 1 2 3; do install_time "$work/compressed_qLp.php" "$tree"; done |
                         median)
    times+=("| $name | $pack | $pack_compressed | $(python3 -c "print('%.2f' % ($pack_compressed / $pack))")\
 | $zip_time | $install | $install_compressed |")
done
echo
echo "| application | pack ms | pack --compress ms | of pack | zip -9 -r s | install s | install --compress s |"
echo "|---|---:|---:|---:|---:|---:|---:|"
printf '%s\n' "${times[@]}"
echo
echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) CPUs."

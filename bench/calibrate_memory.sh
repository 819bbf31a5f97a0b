#!/usr/bin/env bash
# Finds, by bisection over `php -d memory_limit=NM`, the smallest memory_limit under which each
# layout's installer loads and runs (the ordinary one installs everything; a stepped one runs
# its first step), for one large file and for thousands of small ones, and prints it beside
# the command line's estimate as a Markdown table (bench/RESULTS-memory.md keeps one run).
#   bench/calibrate_memory.sh [BUILD_DIR]
# The installers raise memory_limit themselves where PHP lets them, as on most servers, so
# what is found is what PHP needs to read and compile the script. Needs php and curl.
# COMPRESS=1 measures compressed installers (--compress) instead, on trees that deflate; there
# the ordinary installer's own memory check is taken out of the copy that runs, so that what is
# found is what inflating the largest file really takes, not what the installer asks for.
# TREE=DIR adds a row for a real application's folder (WordPress, say) in each layout.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
cli=$(cd "$build" && pwd)/bin/quillpack-cli
estimator=$(cd "$build" && pwd)/bin/quillpack-memory-estimate
[[ -x $cli && -x $estimator ]] || { echo "no $cli or $estimator: build first" >&2; exit 2; }
php=${PHP:-php}
work=$here/work/memory
mkdir -p "$work"

tree_of() {
    local name=$1 dir=$work/$1
    [[ -f $dir/.complete ]] && return
    rm -rf "$dir"
    case $name in
        files*) python3 "$here/make_tree.py" files "$dir" "${name#files}" 100 ;;
        file*) python3 "$here/make_tree.py" file "$dir/random.bin" "${name#file}" ;;
        cms) python3 "$here/make_tree.py" cms "$dir" ;;
        text*) python3 "$here/make_tree.py" text "$dir/text.txt" "${name#text}" ;;
        tree) cp -r "$TREE" "$dir" ;;
    esac
    echo '<?php' >"$dir/index.php"
    touch "$dir/.complete"
}

# Serves the installer copied into an empty folder with `php -S` under the limit, as a web
# server runs it (OPcache on, as Debian's PHP ships it; OPCACHE=0 turns it off), asks for the
# installation (the ordinary layout) or its first step; true when that got through.
runs_under() {
    local installer=$1 action=$2 mib=$3 run=$work/run port=${PORT:-8949}
    rm -rf "$run"
    mkdir -p "$run"
    cp "$installer" "$run/x.php"
    if [[ ${COMPRESS:-0} == 1 ]]; then
        sed -i "s/^function CheckMemory() {\r\$/function CheckMemory() { return;\r/" "$run/x.php"
    fi
    # The data files of the two-file layout go beside the program.
    for data in "${installer%.php}"-data*.php; do
        if [[ -f $data ]]; then cp "$data" "$run/"; fi
    done
    "$php" -d memory_limit="${mib}M" -d opcache.enable="${OPCACHE:-1}" -S "127.0.0.1:$port" \
        -t "$run" >/dev/null 2>&1 &
    local server=$!
    for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done
    local out
    out=$(curl -s "http://127.0.0.1:$port/x.php?action=$action" || true)
    kill $server
    wait $server 2>/dev/null || true
    case $action in
        install) [[ $out == *"Done. Now redirecting to"* ]] ;;
        step) [[ $out == *"<!--QP-NEXT:"* || $out == *"<!--QP-END-->"* ]] ;;
    esac
}

# The smallest limit in MiB under which it runs.
bisect() {
    local installer=$1 action=$2 low=1 high=2048
    runs_under "$installer" "$action" $high || { echo ">$high"; return; }
    while ((high - low > 1)); do
        local middle=$(((low + high) / 2))
        if runs_under "$installer" "$action" $middle; then high=$middle; else low=$middle; fi
    done
    echo $high
}

rows=("ordinary file40 install" "ordinary files4000 install" "ordinary cms install"
      "large file200 step" "large files20000 step" "large cms step"
      "data-file file200 step" "data-file files20000 step")
compress=()
if [[ ${COMPRESS:-0} == 1 ]]; then
    compress=(--compress)
    rows=("ordinary text20 install" "ordinary text40 install" "ordinary text80 install"
          "ordinary cms install" "large text200 step" "large cms step" "data-file text200 step")
fi
if [[ -n ${TREE:-} ]]; then
    rows+=("ordinary tree install" "large tree step" "data-file tree step")
fi
echo "| layout | project | files | script bytes | largest deflated | estimate MiB | limit found MiB | estimate / found |"
echo "|---|---|---:|---:|---:|---:|---:|---:|"
for row in "${rows[@]}"; do
    read -r layout project action <<<"$row"
    tree_of "$project"
    dir=$work/$project
    options=()
    [[ $layout == large ]] && options=(--large)
    [[ $layout == data-file ]] && options=(--data-file)
    rm -f "$work"/calib_qLp*.php
    "$cli" "$dir" --name calib --first-file index.php --output "$work" "${options[@]}" \
        "${compress[@]}" >/dev/null 2>&1
    entries=$(find "$dir" -type f ! -name .complete | wc -l)
    bytes=$(stat -c %s "$work/calib_qLp.php")
    # The largest file that the installer inflates: one stored smaller than its size.
    largest=$("$cli" --list "$work/calib_qLp.php" |
              awk '$1 ~ /^[0-9]+$/ && $2 ~ /^[0-9]+$/ && $2 < $1 && $1 > m { m = $1 } END { print m + 0 }')
    estimate=$("$estimator" "$layout" "$bytes" "$entries" "$largest" \
               "$([[ ${OPCACHE:-1} == 0 ]] && echo no-opcache || echo opcache)")
    found=$(bisect "$work/calib_qLp.php" "$action")
    ratio=$(python3 -c "print('%.2f' % ($estimate / $found))")
    echo "| $layout | $project | $entries | $bytes | $largest | $estimate | $found | $ratio |"
done

#!/usr/bin/env bash
# Times quillpack-cli against tar | base64 and base64 on three generated trees, and
# quillpack-cli --verify of the first tree's installer against base64 -d of the same text.
#   bench/run.sh [BUILD_DIR] [RUNS]
# Builds its trees in a temporary folder (removed at the end) and prints, for each tree and
# command, the median wall time, the ratio to each peer and the peak RSS. BENCH_TREES="a"
# (or any of a b c) limits the run to those trees.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-5}
cli=$(cd "$build" && pwd)/bin/quillpack-cli
[[ -x $cli ]] || { echo "no $cli: build first (cmake --build build)" >&2; exit 2; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }

# BENCH_WORK names a folder to keep the trees in between runs; otherwise they are removed.
if [[ -n ${BENCH_WORK:-} ]]; then
    work=$BENCH_WORK
    mkdir -p "$work"
else
    work=$(mktemp -d "${TMPDIR:-/tmp}/quillpack-bench.XXXXXX")
    trap 'rm -rf "$work"' EXIT
fi

make_trees() {
    echo "Building trees in $work ..." >&2
    mkdir -p "$work/a"
    head -c $((1 << 30)) /dev/urandom > "$work/a/random.bin"

    # 50,000 files of 1 to 16 KiB in nested folders (10 x 10 x 10 folders, 50 files each).
    mkdir -p "$work/b"
    head -c $((64 << 20)) /dev/urandom > "$work/pool"
    awk -v root="$work/b" 'BEGIN {
        srand(42);
        for (i = 0; i < 50000; i++) {
            d = root "/d" int(i / 5000) "/e" int(i / 500) % 10 "/f" int(i / 50) % 10;
            printf "%s %d %d\n", d "/file" i ".dat", int(1 + rand() * 16) * 1024, int(rand() * 4000);
        }
    }' > "$work/b.list"
    cut -d' ' -f1 "$work/b.list" | xargs -n1 dirname | sort -u | xargs mkdir -p
    while read -r path size offset; do
        dd if="$work/pool" of="$path" bs=1024 skip="$offset" count=$((size / 1024)) status=none
    done < "$work/b.list"

    # A tree shaped like a PHP CMS: about 3,000 scripts, styles and templates, and a few MB
    # of pictures.
    mkdir -p "$work/c"
    awk -v root="$work/c" 'BEGIN {
        srand(7);
        split("core admin includes modules plugins themes lang vendor", top, " ");
        for (i = 0; i < 2900; i++) {
            t = top[1 + i % 8];
            ext = (i % 10 < 7) ? "php" : ((i % 10 < 9) ? "css" : "js");
            printf "%s/%s/m%d/s%d/file%d.%s %d\n", root, t, i % 37, i % 5, i, ext, int(500 + rand() * rand() * 40000);
        }
        for (i = 0; i < 100; i++) printf "%s/images/gallery/photo%d.jpg %d\n", root, i, int(20000 + rand() * 60000);
    }' > "$work/c.list"
    cut -d' ' -f1 "$work/c.list" | xargs -n1 dirname | sort -u | xargs mkdir -p
    php_line='<?php if (!defined("CMS")) { exit; } $config["key"] = array("a" => 1, "b" => "text"); echo htmlspecialchars($config["b"]); ?>'
    while read -r path size; do
        if [[ $path == *.jpg ]]; then
            head -c "$size" "$work/pool" > "$path"
        else
            { yes "$php_line" || true; } | head -c "$size" > "$path"
        fi
    done < "$work/c.list"
    echo '<?php define("CMS", 1); ?>' > "$work/c/index.php"
    rm -f "$work/pool" "$work/b.list" "$work/c.list"
}

# Every run starts from the same memory state: dirty pages written, and where we may (root),
# the page cache emptied and only the inputs read back in. Without that, each run pays for
# reclaiming the cache the previous runs filled, and the figures drift by half.
settle() {
    sync
    if [[ -w /proc/sys/vm/drop_caches ]]; then
        echo 3 > /proc/sys/vm/drop_caches
        tar cf - -C "$work" "$current" | cat > /dev/null  # tar skips reading when writing to /dev/null
    fi
}

# Runs a shell command $runs times after its preparation; prints "median_seconds peak_kib".
measure() {
    local prepare=$1 command=$2 times=() rss=() i line
    for ((i = 0; i < runs; i++)); do
        bash -c "$prepare"
        settle
        /usr/bin/time -o "$work/time.txt" -f '%e %M' bash -c "$command" >/dev/null 2>&1
        line=$(tail -n 1 "$work/time.txt")
        times+=("${line% *}")
        rss+=("${line#* }")
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%s ", t[int((NR + 1) / 2)] }'
    printf '%s\n' "${rss[@]}" | sort -n | tail -n 1
}

[[ -f $work/c/index.php ]] || make_trees

printf '%-28s %10s %12s %12s %12s %12s\n' tree "seconds" "vs tar|b64" "vs base64" "peak MiB" "script MiB"
for tree in ${BENCH_TREES:-a b c}; do
    dir="$work/$tree"
    current=$tree
    read -r qt qm < <(measure "rm -f '$dir/bench_qLp.php'" "'$cli' '$dir' --name bench --first-file index.php")
    script_mib=$(( $(stat -c %s "$dir/bench_qLp.php") / 1048576 ))
    read -r tt tm < <(measure "rm -f '$work/out'" "tar cf - -C '$dir' . | base64 -w 76 > '$work/out'")
    vs_b64="-"
    if [[ $tree == a ]]; then
        read -r bt bm < <(measure "rm -f '$work/out'" "base64 -w 76 '$dir/random.bin' > '$work/out'")
        vs_b64=$(awk -v a="$qt" -v b="$bt" 'BEGIN { printf "%.2f", a / b }')
    fi
    case $tree in
        a) label="(a) 1 GiB random file" ;;
        b) label="(b) 50,000 files 1-16 KiB" ;;
        c) label="(c) PHP CMS, ~3,000 files" ;;
    esac
    printf '%-28s %10s %12s %12s %12s %12s\n' "$label" "$qt" \
        "$(awk -v a="$qt" -v b="$tt" 'BEGIN { printf "%.2f", a / b }')" "$vs_b64" \
        "$((qm / 1024))" "$script_mib"
    printf '%-28s %10s %12s %12s %12s\n' "  tar | base64 -w 76" "$tt" "" "" "$((tm / 1024))"
    if [[ $tree == a ]]; then
        printf '%-28s %10s %12s %12s %12s\n' "  base64 -w 76 FILE" "$bt" "" "" "$((bm / 1024))"

        # Reading the installer back: --verify decodes every line, checks its layout and
        # compares the bytes with the folder's file; base64 -d decodes the same text alone.
        read -r vt vm < <(measure "" "'$cli' --verify '$dir/bench_qLp.php' '$dir'")
        [[ -f $work/a.b64 ]] || base64 -w 76 "$dir/random.bin" > "$work/a.b64"
        current=a.b64
        read -r dt dm < <(measure "" "base64 -d '$work/a.b64' > /dev/null")
        read -r ct cm < <(measure "" "base64 -d '$work/a.b64' | cmp - '$dir/random.bin'")
        current=$tree
        printf '%-28s %10s %12s %12s %12s\n' "(a) --verify INSTALLER DIR" "$vt" "" \
            "$(awk -v a="$vt" -v b="$dt" 'BEGIN { printf "%.2f", a / b }')" "$((vm / 1024))"
        printf '%-28s %10s %12s %12s %12s\n' "  base64 -d TEXT" "$dt" "" "" "$((dm / 1024))"
        printf '%-28s %10s %12s %12s %12s\n' "  base64 -d TEXT | cmp" "$ct" "" "" "$((cm / 1024))"
    fi
done

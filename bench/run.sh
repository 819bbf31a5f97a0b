#!/usr/bin/env bash
# Times quillpack-cli against its peers (`base64 -w 76 FILE`, `tar cf - | base64 -w 76`) on
# generated trees, warm, each command alternated with the others, and writes bench/RESULTS.md
# (what stands below the mark for the other benches' figures is kept as it is).
#   bench/run.sh [BUILD_DIR] [RUNS]
# CASES picks cases (default: all), TWO_CORE_CASES those also run under `taskset -c 0,1`,
# LOADED_CASES those also run (with their peer) while every CPU runs a busy loop;
# a case named NAME@shm runs on a copy of NAME's tree on tmpfs (SHM_DIR, default /dev/shm);
# BASELINE_CLI names an earlier build of quillpack-cli to compare with (default
# bench/work/baseline-cli when it exists); PERF=0 skips the profiles; REPORT_ONLY=1 profiles
# and rewrites the report from the last run's figures.
# The trees stay in bench/work (git-ignored) for the next run.
set -euo pipefail
export LC_ALL=C  # a decimal point in $EPOCHREALTIME and in the figures
kept_mark="<!-- Figures of the other benches: bench/run.sh keeps what follows as it is. -->"
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-5}
cli=$(cd "$build" && pwd)/bin/quillpack-cli
[[ -x $cli ]] || { echo "no $cli: build first (cmake --build build)" >&2; exit 2; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }
work=$here/work
mkdir -p "$work"
baseline=${BASELINE_CLI:-$work/baseline-cli}
[[ -x $baseline ]] || baseline=
cases=${CASES:-"file64m file256m file1g file4g files5k files50k files200k files5k@shm files50k@shm files200k@shm cms verify1g"}
shm=${SHM_DIR:-/dev/shm}/quillpack-bench
two_core_cases=${TWO_CORE_CASES-"file64m file1g files5k files50k cms"}
loaded_cases=${LOADED_CASES-"files50k"}
have_two_cores=$(taskset -c 0,1 true 2>/dev/null && echo yes || echo no)

tree_of() {
    local name=$1 dir=$work/$1
    if [[ $name == *@shm ]]; then
        tree_of "${name%@shm}"
        dir=$shm/${name%@shm}
        [[ -f $dir/.complete ]] && return
        rm -rf "$dir"
        mkdir -p "$shm"
        cp -a "$work/${name%@shm}" "$dir"
        return
    fi
    [[ -f $dir/.complete ]] && return
    rm -rf "$dir"
    echo "Building $name in $dir ..." >&2
    case $name in
        file[0-9]*) local mib=${name#file}; mib=${mib%m}; [[ $mib == *g ]] && mib=$((${mib%g} * 1024))
               python3 "$here/make_tree.py" file "$dir/random.bin" "$mib" ;;
        files5k) python3 "$here/make_tree.py" files "$dir" 5000 30 ;;
        files50k) python3 "$here/make_tree.py" files "$dir" 50000 300 ;;
        files200k) python3 "$here/make_tree.py" files "$dir" 200000 1200 ;;
        cms) python3 "$here/make_tree.py" cms "$dir" ;;
    esac
    touch "$dir/.complete"
}

# The kernel's dirty and writeback pages now, in MiB.
dirty_now() {
    awk '/^Dirty:/ { d = $2 } /^Writeback:/ { w = $2 } END { printf "%d %d\n", d / 1024, w / 1024 }' /proc/meminfo
}

# One timed run: "seconds peak_kib dirty_mib writeback_mib", the last two the largest seen
# while it ran. Written pages go to disk first, so that no run pays for the one before; the
# caches stay warm.
time_one() {
    rm -f "$work/out" "$dir/bench_qLp.php"
    sync
    (
        peak_d=0 peak_w=0
        trap 'echo "$peak_d $peak_w" > "$work/dirty.txt"; exit 0' TERM
        while :; do
            read -r d w < <(dirty_now)
            ((d > peak_d)) && peak_d=$d
            ((w > peak_w)) && peak_w=$w
            sleep 0.05
        done
    ) &
    local sampler=$! start end
    # The wall time to the millisecond: time(1)'s hundredths are a fifth of a short run.
    start=$EPOCHREALTIME
    /usr/bin/time -o "$work/time.txt" -f '%M' bash -c "$1" >/dev/null 2>&1
    end=$EPOCHREALTIME
    kill -TERM "$sampler"
    wait "$sampler" 2>/dev/null || true
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }') $(tail -n 1 "$work/time.txt") $(cat "$work/dirty.txt")"
}

# A busy loop on every CPU, for the runs of a loaded machine.
load_pids=()
start_load() {
    local i
    for ((i = 0; i < $(nproc); i++)); do
        (while :; do :; done) &
        load_pids+=($!)
    done
}
stop_load() {
    ((${#load_pids[@]} > 0)) || return 0
    kill "${load_pids[@]}" 2>/dev/null || true
    wait "${load_pids[@]}" 2>/dev/null || true
    load_pids=()
}
trap stop_load EXIT

stats() {  # median min max of the numbers on stdin
    sort -g | awk '{ v[NR] = $1 } END { printf "%.3f %.3f %.3f\n", v[int((NR + 1) / 2)], v[1], v[NR] }'
}

# Reading an installer back: --verify of the 1 GiB file's installer decodes every line and
# compares the bytes with the folder's file; `base64 -d` decodes the same text alone.
verify_case() {
    tree_of file1g
    dir=$work/file1g
    local installer=$work/verify/bench_qLp.php text=$work/verify/random.b64 r t m key
    mkdir -p "$work/verify"
    [[ -f $installer ]] || "$cli" "$dir" --name bench --first-file index.php --output "$work/verify" >/dev/null
    [[ -f $text ]] || base64 -w 76 "$dir/random.bin" > "$text"
    declare -A cmd=([qp]="'$cli' --verify '$installer' '$dir'" [peer]="base64 -d '$text' > /dev/null")
    declare -A times=() rss=()
    local load_before
    load_before=$(cut -d' ' -f1 /proc/loadavg)
    for ((r = 0; r < runs; r++)); do
        for key in qp peer; do
            read -r t m _ < <(time_one "${cmd[$key]}")
            times[$key]+="$t "
            rss[$key]=$(( ${rss[$key]:-0} > m ? ${rss[$key]:-0} : m ))
        done
    done
    read -r peer_med _ < <(tr ' ' '\n' <<< "${times[peer]}" | grep . | stats)
    for key in qp peer; do
        read -r med lo hi < <(tr ' ' '\n' <<< "${times[$key]}" | grep . | stats)
        echo "verify1g verify-$key $med $lo $hi $(awk -v a="$med" -v b="$peer_med" 'BEGIN { printf "%.2f", a / b }') $(( ${rss[$key]} / 1024 )) $(( $(stat -c %s "$installer") / 1048576 )) GiB 1 $runs $load_before-$(cut -d' ' -f1 /proc/loadavg)" >> "$results"
    done
}

results=$work/results.txt
runs_file=$work/runs.txt  # every run's time, in the order run
[[ ${REPORT_ONLY:-0} == 1 ]] || : > "$results"
[[ ${REPORT_ONLY:-0} == 1 ]] || : > "$runs_file"
for name in $cases; do
    [[ ${REPORT_ONLY:-0} == 1 ]] && continue
    if [[ $name == verify1g ]]; then
        verify_case
        continue
    fi
    tree_of "$name"
    dir=$work/$name
    out=$work/out
    if [[ $name == *@shm ]]; then
        dir=$shm/${name%@shm}
        out=$shm/out
    fi
    qp="'$cli' '$dir' --name bench --first-file index.php"
    declare -A cmd=()
    order=(qp qp1)
    cmd[qp]=$qp
    cmd[qp1]="QUILLPACK_WORKERS=1 $qp"
    if [[ $name == file[0-9]* ]]; then
        cmd[peer]="base64 -w 76 '$dir/random.bin' > '$out'"
        size=$(stat -c %s "$dir/random.bin")
        unit=GiB; units=$(awk -v s="$size" 'BEGIN { print s / 1073741824 }')
    else
        cmd[peer]="tar cf - -C '$dir' . | base64 -w 76 > '$out'"
        unit=file; units=$(find "$dir" -type f -name '*.*' ! -name .complete | wc -l)
    fi
    order+=(peer)
    if [[ -n $baseline ]]; then
        cmd[base]="'$baseline' '$dir' --name bench --first-file index.php"
        order+=(base)
    fi
    if [[ $have_two_cores == yes && " $two_core_cases " == *" $name "* ]]; then
        cmd[qp@2]="taskset -c 0,1 $qp"
        order+=(qp@2)
        if [[ -n $baseline ]]; then
            cmd[base@2]="taskset -c 0,1 ${cmd[base]}"
        else
            cmd[base@2]="QUILLPACK_WORKERS=1 taskset -c 0,1 $qp"
        fi
        order+=(base@2)
    fi
    if [[ " $loaded_cases " == *" $name "* ]]; then
        cmd[qp@load]=$qp
        cmd[peer@load]=${cmd[peer]}
        order+=(qp@load peer@load)
    fi
    n=$runs
    [[ $name == file4g || $name == files200k* ]] && n=$(( runs < 3 ? runs : 3 ))
    load_before=$(cut -d' ' -f1 /proc/loadavg)
    # One untimed run first, which also gives the script's size: the first command of a case
    # otherwise pays alone for the memory that the machine's host took back meanwhile.
    time_one "$qp" > /dev/null
    script_mib=$(( $(stat -c %s "$dir/bench_qLp.php") / 1048576 ))
    declare -A times=() rss=() dirty=() wb=()
    for ((r = 0; r < n; r++)); do
        for key in "${order[@]}"; do
            [[ $key == *@load ]] && start_load
            read -r t m d w < <(time_one "${cmd[$key]}")
            stop_load
            times[$key]+="$t "
            rss[$key]=$(( ${rss[$key]:-0} > m ? ${rss[$key]:-0} : m ))
            dirty[$key]=$(( ${dirty[$key]:-0} > d ? ${dirty[$key]:-0} : d ))
            wb[$key]=$(( ${wb[$key]:-0} > w ? ${wb[$key]:-0} : w ))
        done
    done
    rm -f "$dir/bench_qLp.php" "$out"
    load=$load_before-$(cut -d' ' -f1 /proc/loadavg)
    read -r peer_med _ < <(tr ' ' '\n' <<< "${times[peer]}" | grep . | stats)
    loaded_peer_med=$peer_med
    [[ -n ${times[peer@load]:-} ]] &&
        read -r loaded_peer_med _ < <(tr ' ' '\n' <<< "${times[peer@load]}" | grep . | stats)
    for key in "${order[@]}"; do
        echo "$name $key ${times[$key]}" >> "$runs_file"
        read -r med lo hi < <(tr ' ' '\n' <<< "${times[$key]}" | grep . | stats)
        against=$peer_med
        [[ $key == *@load ]] && against=$loaded_peer_med
        echo "$name $key $med $lo $hi $(awk -v a="$med" -v b="$against" 'BEGIN { printf "%.2f", a / b }') $(( ${rss[$key]} / 1024 )) $script_mib $unit $units $n $load ${dirty[$key]}/${wb[$key]}" >> "$results"
    done
    unset cmd times rss dirty wb
done

# perf profiles of the 1 GiB and the 50,000-file runs; the 50,000 files also with the earlier
# build, where there is one.
profile=$work/profile.txt
: > "$profile"
if [[ ${PERF:-1} == 1 ]] && command -v perf >/dev/null; then
    for run in "file1g $cli" "files50k $cli" "files50k ${baseline:-}"; do
        read -r name program <<< "$run"
        [[ -n $program && " $cases " == *" $name "* ]] || continue
        dir=$work/$name
        rm -f "$dir/bench_qLp.php"
        sync
        if perf record -q -g -o "$work/perf.data" -- "$program" "$dir" --name bench \
            --first-file index.php >/dev/null 2>&1; then
            {
                if [[ $program == "$cli" ]]; then echo "### $name"; else echo "### $name, earlier build"; fi
                echo
                echo '```'
                perf report -i "$work/perf.data" --stdio --no-children --sort sym 2>/dev/null |
                    grep -E '^ +[0-9.]+%' | head -n 15 || true
                echo '```'
                echo
            } >> "$profile"
        fi
        rm -f "$dir/bench_qLp.php" "$work/perf.data"
    done
fi

label() {
    case $1 in
        qp) echo "quillpack-cli" ;;
        qp1) echo "quillpack-cli, 1 worker" ;;
        peer) echo "peer" ;;
        base) echo "earlier build" ;;
        qp@2) echo "quillpack-cli, taskset 2 cores" ;;
        base@2) echo "earlier build, taskset 2 cores" ;;
        qp@load) echo "quillpack-cli, every CPU busy" ;;
        peer@load) echo "peer, every CPU busy" ;;
        verify-qp) echo "quillpack-cli --verify INSTALLER DIR" ;;
        verify-peer) echo "peer: base64 -d TEXT > /dev/null" ;;
    esac
}

{
    echo "# Benchmark results"
    echo
    echo "\`bench/run.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'): each command run in turn with the"
    echo "others of its case after one untimed run, the page cache warm, dirty pages written"
    echo "back before each run, the installer removed (every run's time: bench/work/runs.txt)."
    echo "Times in seconds: median (min to max) of the runs; ratio: median against the peer's"
    echo "median (\`base64 -w 76 FILE > out\` for one file, \`tar cf - -C DIR . | base64 -w 76 > out\`"
    echo "for trees). Peak: largest resident set; load: the 1-minute load average as the case"
    echo "began and ended; dirty/wb: the largest Dirty and Writeback of /proc/meminfo, in MiB,"
    echo "seen during the runs (sampled every 50 ms). Cases NAME@shm run on a copy of NAME's tree"
    echo "on tmpfs. \"Every CPU busy\": a busy loop on each CPU while the command runs; its ratio is"
    echo "against the peer's under the same load."
    echo
    echo "Machine: $(nproc) CPUs ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')),"
    echo "$(free -g | awk '/Mem:/ { print $2 }') GiB RAM, $(df -T "$work" | awk 'NR == 2 { print $2 }') for bench/work,"
    echo "Linux $(uname -r), $(g++ --version | head -n 1), $(base64 --version | head -n 1), $(tar --version | head -n 1)."
    echo "The machine is shared with other work: single runs vary."
    echo
    echo "| case | command | runs | median s | min s | max s | vs peer | per unit | peak MiB | script MiB | load | dirty/wb MiB |"
    echo "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---|---|"
    while read -r name key med lo hi ratio peak script unit units n load dw; do
        per=$(awk -v t="$med" -v u="$units" -v unit="$unit" 'BEGIN {
            if (unit == "file") printf "%.1f us/file", t / u * 1e6; else printf "%.2f s/GiB", t / u }')
        echo "| $name | $(label "$key") | $n | $med | $lo | $hi | $ratio | $per | $peak | $script | ${load:-} | ${dw:-} |"
    done < "$results"
    echo
    if [[ -s $profile ]]; then
        echo "## Profiles (\`perf record -g\`, self time by symbol)"
        echo
        cat "$profile"
    fi
    [[ -f $here/notes.md ]] && cat "$here/notes.md"
    # The other benches' figures, pasted below this mark, are not this script's to rewrite.
    if [[ -f $here/RESULTS.md ]] && grep -qxF "$kept_mark" "$here/RESULTS.md"; then
        echo
        sed -n "\|^${kept_mark}\$|,\$p" "$here/RESULTS.md"
    fi
} > "$here/RESULTS.md.new"
mv "$here/RESULTS.md.new" "$here/RESULTS.md"
cat "$here/RESULTS.md"

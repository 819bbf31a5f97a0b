#!/usr/bin/env bash
# The Win32 window's Compile against the Windows command line on one generated tree, under
# Wine on a display of xvfb-run's choosing. Needs the Windows build (scripts/test-windows.sh).
#   bench/window_bench_win32.sh [FILES] [RUNS]     defaults: 50000 files, 1 run
set -euo pipefail
cd "$(dirname "$0")/.."
files=${1:-50000}
runs=${2:-1}
bin=$PWD/build-win/bin
if [[ ${3:-} != --under-display ]]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$files" "$runs" --under-display
fi
. scripts/wine-prefix.sh
wine_prefix quillpack-bench-wine
"$wineserver" -p
wine_boot
tree=$(mktemp -d "${TMPDIR:-/tmp}/quillpack-bench-tree.XXXXXX")
trap 'rm -rf "$tree"; WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true; rm -rf "$prefix"' EXIT
python3 bench/make_tree.py files "$tree/site" "$files" $((files / 160 + 1))
echo '<?php echo 1; ?>' >"$tree/site/index.php"
site="Z:${tree//\//\\}\\site"
echo "$files files"
start=$(date +%s.%N)
"$wine" "$bin/quillpack-cli.exe" "$site" --name cli --first-file index.php \
    --output "Z:${tree//\//\\}" >/dev/null
echo "Command line: $(echo "$(date +%s.%N) - $start" | bc) s"
"$wine" "$bin/quillpack-window-bench-win32.exe" "$site" "$site\\index.php" "$runs"

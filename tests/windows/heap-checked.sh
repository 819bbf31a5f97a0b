#!/usr/bin/env bash
# heap-checked.sh WINE PROGRAM [ARGS...]
# Runs a Windows program under Wine with its heap checked (WINEDEBUG=warn+heap): a block freed
# twice, or one written after it was freed, fails the run as AddressSanitizer would on Linux,
# whatever the program's own status. Standard output passes through as it comes; standard
# error follows once the program has ended.
set -u
log=$(mktemp "${TMPDIR:-/tmp}/heap-checked.XXXXXX")
trap 'rm -f "$log"' EXIT
# A file, not a pipe: a Wine process started by the program and still running keeps no reader
# of ours waiting.
# Now and then Wine cannot lay out a new process's memory and ends before the program runs
# ("failed to map the shared user data"): that start is tried again, twice at the most.
for try in 1 2 3; do
    WINEDEBUG=warn+heap "$@" 2>"$log"
    status=$?
    grep -q 'failed to map the shared user data' "$log" || break
    [[ $try -lt 3 ]] && echo "heap-checked.sh: Wine did not start $2; trying again" >&2
done
cat "$log" >&2
if grep -q ':heap:' "$log"; then
    echo "heap-checked.sh: $(grep -c ':heap:' "$log") heap warnings from $2 under Wine" >&2
    exit $((status == 0 ? 99 : status))
fi
exit $status

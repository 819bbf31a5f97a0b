#!/bin/sh
# zip-contents.sh WORK CPACK CPACK_CONFIG EMULATOR...
# Makes the Windows zip, unpacks it, checks that the programs have their catalogs, lang.lst
# and the licence beside them, and runs the unpacked program (under EMULATOR) on a small project with --lang de.
set -eu
work=$1
cpack=$2
config=$3
shift 3

rm -rf "$work"
mkdir -p "$work/unpacked"
"$cpack" -G ZIP -B "$work" --config "$config" >"$work/cpack.log" || { cat "$work/cpack.log" >&2; exit 1; }
zip=$(ls "$work"/quillpack-[0-9]*-windows-x86_64.zip)
(cd "$work/unpacked" && cmake -E tar xf "$zip")
folder=$work/unpacked/$(basename "$zip" .zip)

fail=0
for file in quillpack.exe quillpack-cli.exe lang.lst LICENSE.txt locale/de/LC_MESSAGES/default.mo; do
    [ -f "$folder/$file" ] || { echo "the zip lacks $file" >&2; fail=1; }
done
# The program, its list, and a catalog for each listed language but the built-in English.
expected="./LICENSE.txt ./lang.lst ./quillpack-cli.exe ./quillpack.exe"
for code in $(tr -d '\r' <"$folder/lang.lst"); do
    [ "$code" = en_US ] || expected="$expected ./locale/$code/LC_MESSAGES/default.mo"
done
expected=$(echo "$expected" | tr ' ' '\n' | sort | tr '\n' ' ')
listed=$(cd "$folder" && find . -type f | sort | tr '\n' ' ')
[ "$listed" = "$expected" ] || { echo "the zip holds: $listed, not $expected" >&2; fail=1; }

mkdir -p "$work/project/css"
printf '<?php echo "hi";\r\n' >"$work/project/index.php"
printf 'body {}\r\n' >"$work/project/css/site.css"
(cd "$work/project" && env -u QUILLPACK_LOCALE_DIR "$@" "$folder/quillpack-cli.exe" . --name try \
    --first-file index.php --lang de) >"$work/de.log" 2>&1 || { cat "$work/de.log" >&2; fail=1; }
grep -q 'Dateien im angegebenen Ordner werden gesucht' "$work/de.log" ||
    { echo "the unpacked program did not speak German: $(cat "$work/de.log")" >&2; fail=1; }
[ -f "$work/project/try_qLp.php" ] || { echo "no installer was written" >&2; fail=1; }
exit $fail

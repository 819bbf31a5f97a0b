#!/bin/sh
# setup-install.sh WORK SETUP EMULATOR...
# Installs the setup program silently (/S) into the Wine prefix the tests run in, checks what
# it put where (Program Files, the Start menu, the uninstall entry), runs the installed command
# line in German from its own folder, then uninstalls silently and checks that nothing is left.
set -eu
work=$1
setup=$2
shift 2  # the rest runs a Windows program: the heap check and Wine
prefix=${WINEPREFIX:-$HOME/.wine}
folder="$prefix/drive_c/Program Files/Quillpack"
link="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quillpack.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillpack'
fail=0

rm -rf "$work"
mkdir -p "$work"
[ ! -e "$folder" ] || { echo "$folder exists before the test" >&2; exit 1; }

"$@" "$setup" /S || { echo "the setup program ended with $?" >&2; exit 1; }

expected="./LICENSE.txt ./Uninstall.exe ./lang.lst"
for code in $(tr -d '\r' <"$folder/lang.lst"); do
    [ "$code" = en_US ] || expected="$expected ./locale/$code/LC_MESSAGES/default.mo"
done
expected="$expected ./quillpack-cli.exe ./quillpack.exe"
expected=$(echo "$expected" | tr ' ' '\n' | sort | tr '\n' ' ')
listed=$(cd "$folder" && find . -type f | sort | tr '\n' ' ')
[ "$listed" = "$expected" ] || { echo "installed: $listed, not $expected" >&2; fail=1; }
grep -q 'MIT License' "$folder/LICENSE.txt" || { echo "no licence installed" >&2; fail=1; }
[ -f "$link" ] || { echo "no Start menu entry at $link" >&2; fail=1; }
"$@" reg query "$key" /v UninstallString /reg:64 >"$work/key.log" 2>&1 ||
    { echo "no uninstall entry: $(cat "$work/key.log")" >&2; fail=1; }

# The installed program finds its catalogs beside itself.
mkdir -p "$work/project"
printf '<?php echo "hi";\r\n' >"$work/project/index.php"
(cd "$work/project" && "$@" 'C:\Program Files\Quillpack\quillpack-cli.exe' . --name try \
    --first-file index.php --lang de) >"$work/de.log" 2>&1 || { cat "$work/de.log" >&2; fail=1; }
grep -q 'Dateien im angegebenen Ordner werden gesucht' "$work/de.log" ||
    { echo "the installed program did not speak German: $(cat "$work/de.log")" >&2; fail=1; }

# The uninstaller copies itself away and returns at once: wait for its work.
"$@" 'C:\Program Files\Quillpack\Uninstall.exe' /S ||
    { echo "the uninstaller ended with $?" >&2; fail=1; }
for _ in $(seq 300); do
    [ -e "$folder" ] || break
    sleep 0.1
done
[ ! -e "$folder" ] || { echo "left after uninstalling: $(cd "$folder" && find .)" >&2; fail=1; }
[ ! -e "$link" ] || { echo "the Start menu entry is left" >&2; fail=1; }
if "$@" reg query "$key" /reg:64 >/dev/null 2>&1; then
    echo "the uninstall entry is left" >&2
    fail=1
fi
exit $fail

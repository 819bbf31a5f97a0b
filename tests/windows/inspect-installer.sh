#!/bin/sh
# inspect-installer.sh WORK LINUX_CLI WINDOWS_CLI [EMULATOR...]
# An installer written on Linux, listed and verified by the Windows command line under Wine;
# and with --sorted, the Windows command line writes the same bytes as the Linux one.
set -eu
work=$1
linux_cli=$2
windows_cli=$3
shift 3

rm -rf "$work"
mkdir -p "$work/tree/img" "$work/tree/admin/area" "$work/tree/.git/objects"
cd "$work/tree"
printf '<?php echo "hi";\r\n' >index.php
printf "<?php echo 'it''s';\n" >"it's here.php"
: >empty.txt
head -c 2737 /dev/urandom >img/logo.gif
head -c 2736 /dev/urandom >block.bin
printf '<?php echo "start";' >admin/area/start.php
printf 'ref: refs/heads/main\n' >.git/HEAD
mkdir 日本語
printf '<?php echo "索引";' >日本語/索引.php
printf 'café' >café.txt
cd "$work"

fail=0
"$linux_cli" tree --name site --first-file index.php --exclude-vcs --sorted --output . >linux.log
mv site_qLp.php linux_qLp.php
"$linux_cli" --list linux_qLp.php >linux.list

# Through a file, not a pipe: a crash under Wine fails the check by its status.
if ! "$@" "$windows_cli" --list linux_qLp.php >windows.list.crlf; then
    echo "--list under Wine failed" >&2
    fail=1
fi
tr -d '\r' <windows.list.crlf >windows.list
if ! cmp -s linux.list windows.list; then
    echo "--list differs between Linux and Windows" >&2
    diff linux.list windows.list >&2 || true
    fail=1
fi
if ! "$@" "$windows_cli" --verify linux_qLp.php tree --exclude-vcs >verify.log; then
    echo "--verify under Wine found differences:" >&2
    cat verify.log >&2
    fail=1
fi
# The installer inside the project folder, under a name outside code page 1252, is no file of
# the project.
cp linux_qLp.php tree/Привет_qLp.php
if ! "$@" "$windows_cli" --verify tree/Привет_qLp.php tree --exclude-vcs >inside.log; then
    echo "--verify under Wine took the installer for a project file:" >&2
    cat inside.log >&2
    fail=1
fi
rm tree/Привет_qLp.php
printf 'changed' >>tree/index.php
if "$@" "$windows_cli" --verify linux_qLp.php tree --exclude-vcs >changed.log; then
    echo "--verify under Wine missed a changed file" >&2
    fail=1
elif ! tr -d '\r' <changed.log | grep -qxF 'index.php: differs from byte 18 on'; then
    echo "--verify under Wine did not name the changed file:" >&2
    cat changed.log >&2
    fail=1
fi
# A cut copy is refused with the line where it ends.
head -c 2000 linux_qLp.php >cut_qLp.php
if "$@" "$windows_cli" --list cut_qLp.php >/dev/null 2>cut.err; then
    echo "--list under Wine took a cut installer" >&2
    fail=1
elif ! grep -q 'cut_qLp.php:[0-9]*: the script ends inside the entry' cut.err; then
    echo "--list under Wine gave no line for the cut installer:" >&2
    cat cut.err >&2
    fail=1
fi

# The same sorted tree gives the same bytes on both systems.
cd "$work" && rm -rf tree2 && cp -a tree tree2 && printf '<?php echo "hi";\r\n' >tree2/index.php
"$linux_cli" tree2 --name site --first-file index.php --exclude-vcs --sorted --output . >/dev/null
mv site_qLp.php linux2_qLp.php
if ! "$@" "$windows_cli" tree2 --name site --first-file index.php --exclude-vcs --sorted \
    --output . >/dev/null; then
    echo "the sorted run under Wine failed" >&2
    fail=1
fi
if ! cmp linux2_qLp.php site_qLp.php; then
    echo "with --sorted the Windows and the Linux installers differ" >&2
    fail=1
fi

# Compressed installers of both one-file layouts, listed alike and verified by inflating, a
# text of several pieces among the files.
awk 'BEGIN { for (i = 0; i < 40000; ++i) printf "row %d <?php echo $x; ?>\n", i % 977 }' \
    >tree2/rows.txt
for layout in "" --large; do
    rm -f site_qLp.php
    "$linux_cli" tree2 --name site --first-file index.php --exclude-vcs --sorted --compress \
        $layout --output . >/dev/null
    "$linux_cli" --list site_qLp.php >zipped-linux.list
    if ! "$@" "$windows_cli" --list site_qLp.php >zipped-windows.list.crlf ||
        ! tr -d '\r' <zipped-windows.list.crlf | cmp -s zipped-linux.list -; then
        echo "--list of a compressed installer${layout:+ ($layout)} differs under Wine" >&2
        fail=1
    fi
    if ! "$@" "$windows_cli" --verify site_qLp.php tree2 --exclude-vcs >zipped-verify.log; then
        echo "--verify under Wine refused a compressed installer${layout:+ ($layout)}:" >&2
        cat zipped-verify.log >&2
        fail=1
    fi
done
exit $fail

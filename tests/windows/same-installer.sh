#!/bin/sh
# same-installer.sh WORK LINUX_CLI WINDOWS_CLI [EMULATOR...]
# Packs one tree with the Linux and with the Windows command line (under Wine) and checks that
# both write the same installer, names beyond ASCII as UTF-8, and that both, run on php -S,
# re-create the tree under its own names. Wine lists a folder sorted by name, Linux in the
# order of its directory blocks; where the two orders differ, the Windows entries are put into
# the Linux order before the bytes are compared, so the check is what the same listing order
# would give.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$1
linux_cli=$2
windows_cli=$3
shift 3

rm -rf "$work"
mkdir -p "$work/tree/img" "$work/tree/admin/area" "$work/tree/empty folder"
cd "$work/tree"
printf '<?php header("Location: admin/area/start.php");\r\n' >index.php
printf "<?php echo 'it''s';\n" >"it's here.php"
printf 'Deny from all\n' >.htaccess
: >empty.txt
head -c 2737 /dev/urandom >img/logo.gif
head -c 2736 /dev/urandom >block.bin
printf '<?php echo "start";' >admin/area/start.php
# Latin, Cyrillic, CJK and an emoji: code page 1252 holds only the first.
mkdir 日本語
printf '<?php echo "索引";' >日本語/索引.php
printf 'café' >café.txt
printf 'Привет' >Привет.txt
printf '🙂' >🙂.txt
cd "$work"
# The project folder's own name is beyond ASCII too.
project="projet café Привет"
mkdir linux windows
cp -a tree "linux/$project"
cp -a tree "windows/$project"

# The Windows program runs from a folder whose name code page 1252 cannot hold, and still finds
# its catalogs beside it.
program="$work/Программа"
mkdir "$program"
cp -r "$windows_cli" "$(dirname "$windows_cli")/locale" "$(dirname "$windows_cli")/lang.lst" "$program"

name="my café"
(cd linux && "$linux_cli" "$project" --name "$name" --first-file 日本語/索引.php --lang de \
    >../linux.log)
(cd windows && "$@" "$program/$(basename "$windows_cli")" "$project" --name "$name" \
    --first-file '日本語\索引.php' --lang de >../windows.log)
linux=linux/$project/${name}_qLp.php
windows=windows/$project/${name}_qLp.php

# The heads of the file entries and the empty folders' lines, in file order.
heads() { grep -a '^\$files\[\|^\$folders\[' "$1" | sed "s/'] = '.*//; s/\r$//"; }
heads "$linux" >linux.order
heads "$windows" >windows.order

fail=0
for system in linux windows; do
    if ! grep -q '^Dateien im angegebenen Ordner werden gesucht\.\.\.' $system.log; then
        echo "the $system run did not speak German:" >&2
        head -3 $system.log >&2
        fail=1
    fi
done
expected_entries=11
if [ "$(grep -c '^\$files' linux.order)" -ne "$expected_entries" ]; then
    echo "the Linux installer holds $(grep -c '^\$files' linux.order) entries, not $expected_entries" >&2
    fail=1
fi
for entry in "\$files['admin/area/start.php" "\$files['img/logo.gif" "\$files['it\\'s here.php" \
    "\$files['café.txt" "\$files['Привет.txt" "\$files['日本語/索引.php" "\$files['🙂.txt" \
    "\$folders[] = 'empty folder';"; do
    if ! grep -qxF "$entry" linux.order || ! grep -qxF "$entry" windows.order; then
        echo "missing entry $entry" >&2
        fail=1
    fi
done
if ! grep -aqF "\$PROJ_INDEX = '日本語/索引.php';" "$windows"; then
    echo "the Windows installer does not name 日本語/索引.php as its first file" >&2
    fail=1
fi

if cmp -s linux.order windows.order; then
    echo "same listing order on both systems"
    cp "$windows" windows.reordered
else
    echo "listing orders differ; comparing in the Linux order"
    paste linux.order windows.order
    # A line end is added first, so the last line need not have one of its own; it is taken
    # away again with the last byte.
    { cat "$windows"; echo; } | awk -v order=linux.order '
        BEGIN { while ((getline line < order) > 0) wanted[++count] = line }
        /^\$files\[/ { key = $0; sub(/\x27\] = \x27.*/, "", key); keys[++n] = key
                       entry[key] = $0 "\n"; inside = 1; next }
        /^\$folders\[/ { key = $0; sub(/\r$/, "", key); keys[++n] = key
                         entry[key] = $0 "\n"; inside = 0; next }
        /^\$PROJ_NAME/ { inside = 0; started = 1 }
        inside { entry[key] = entry[key] $0 "\n"; next }
        !started { head = head $0 "\n"; next }
        { tail = tail $0 "\n" }
        END {
            printf "%s", head
            for (i = 1; i <= count; ++i) printf "%s", entry[wanted[i]]
            printf "%s", tail
        }' | head -c -1 >windows.reordered
fi

if ! cmp "$linux" windows.reordered; then
    echo "the installers differ" >&2
    fail=1
fi

# Each installer, run on a real server, writes the tree's own names and bytes, the empty folder
# too.
listing() { (cd "$1" && find . -mindepth 1 | LC_ALL=C sort); }
listing tree >tree.names
for system in linux windows; do
    installer=$system/$project/${name}_qLp.php
    if ! sh "$here/install-on-php.sh" "$installer" "installed-$system"; then
        fail=1
        continue
    fi
    listing "installed-$system" >"installed-$system.names"
    if ! cmp -s tree.names "installed-$system.names" || ! diff -r tree "installed-$system"; then
        echo "the $system installer did not re-create the tree under its names:" >&2
        diff tree.names "installed-$system.names" >&2 || true
        fail=1
    fi
done

# Compressed, in each layout: the same zlib level on both systems gives the same bytes. Sorted,
# so that no reordering is needed; a text that deflates over several pieces.
awk 'BEGIN { for (i = 0; i < 40000; ++i) printf "row %d <?php echo $x; ?>\n", i % 977 }' \
    >tree/rows.txt
for layout in "" --large --data-file; do
    rm -rf zipped-linux zipped-windows
    cp -a tree zipped-linux
    cp -a tree zipped-windows
    (cd zipped-linux && "$linux_cli" . --name zipped --first-file index.php --sorted --compress \
        $layout >/dev/null)
    (cd zipped-windows && "$@" "$program/$(basename "$windows_cli")" . --name zipped \
        --first-file index.php --sorted --compress $layout >/dev/null)
    for made in zipped_qLp.php zipped_qLp-data.php; do
        [ -f "zipped-linux/$made" ] || continue
        if ! cmp "zipped-linux/$made" "zipped-windows/$made"; then
            echo "the compressed installers ($made${layout:+, $layout}) differ" >&2
            fail=1
        fi
    done
done
rm -rf zipped-windows/zipped_qLp*
(cd zipped-windows && "$@" "$program/$(basename "$windows_cli")" . --name zipped \
    --first-file index.php --sorted --compress >/dev/null)
rm -f zipped-linux/zipped_qLp*
if ! sh "$here/install-on-php.sh" zipped-windows/zipped_qLp.php installed-zipped ||
    ! diff -r zipped-linux installed-zipped; then
    echo "the compressed Windows installer did not re-create the tree" >&2
    fail=1
fi
exit $fail

#!/bin/sh
# deb-contents.sh DEB
# Checks the package's fields, extracts it into a temporary folder (the machine stays as it
# was) and runs what it holds from there: the command line must speak German with --lang de,
# which it can only do by finding the catalogs at their installed place; the window, when
# the package holds it, must show the version in its caption.
set -eu
deb=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/quillpack-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail=0
problem() {
    echo "$*" >&2
    fail=1
}

dpkg-deb -I "$deb" >"$work/info"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quillpack ] || problem "Package: $(field Package)"
[ "$(field Version)" = 1.0 ] || problem "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
    problem "Architecture: $(field Architecture)"
[ "$(field Section)" = devel ] || problem "Section: $(field Section)"
[ "$(field Maintainer)" = "Quillpack developers <developers@quillpack.example>" ] ||
    problem "Maintainer: $(field Maintainer)"
field Description | grep -q 'Base64' || problem "the long description is missing"
depends=$(field Depends)
# A package among the dependencies, with or without a version.
depends_on() {
    case ", $depends," in
    *", $1 "* | *", $1,"*) return 0 ;;
    esac
    problem "Depends lacks $1: $depends"
}
depends_on libc6
depends_on libstdc++6

root=$work/root
dpkg-deb -x "$deb" "$root"
for file in usr/bin/quillpack-cli usr/share/quillpack/lang.lst \
    usr/share/quillpack/locale/de/LC_MESSAGES/default.mo usr/share/man/man1/quillpack-cli.1.gz \
    usr/share/bash-completion/completions/quillpack-cli usr/share/doc/quillpack/copyright \
    usr/share/doc/quillpack/changelog.gz; do
    [ -f "$root/$file" ] || problem "the package lacks $file"
done
# Every shipped language has its catalog, and the description names it.
while read -r code; do
    code=$(printf '%s' "$code" | tr -d '\r')
    case $code in
    '') continue ;;
    en_US) name=English ;;
    de) name=German ;;
    fr) name=French ;;
    *) name="(no name for $code in deb-contents.sh)" ;;
    esac
    field Description | tr '\n' ' ' | grep -q "$name" || problem "the description does not name $name"
    [ "$code" = en_US ] || [ -f "$root/usr/share/quillpack/locale/$code/LC_MESSAGES/default.mo" ] ||
        problem "the package lacks the catalog of $code"
done <"$root/usr/share/quillpack/lang.lst"
# Nothing of the build or the tests comes along.
extra=$(cd "$root" && find . -type f | grep -Ev '^\./usr/(bin|share/(quillpack|man|doc|bash-completion|applications|metainfo|icons))/' || true)
[ -z "$extra" ] || problem "unexpected files: $extra"
[ ! -e "$root/usr/share/quillpack/locale/de/LC_MESSAGES/default.po" ] || problem "a .po file was packed"

# A user with nothing stored, and no catalog folder named from outside.
mkdir -p "$work/home" "$work/project/css"
printf '<?php echo "hi";\n' >"$work/project/index.php"
printf 'body {}\n' >"$work/project/css/site.css"
run_cli() {
    env -u QUILLPACK_LOCALE_DIR HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" LANG=C.UTF-8 \
        LC_ALL= LC_MESSAGES= "$root/usr/bin/quillpack-cli" "$@"
}
if ! run_cli "$work/project" --name try --first-file index.php --lang de >"$work/de.log" 2>&1; then
    cat "$work/de.log" >&2
    problem "the extracted quillpack-cli failed"
fi
grep -q 'Dateien im angegebenen Ordner werden gesucht' "$work/de.log" ||
    problem "quillpack-cli --lang de did not speak German: $(cat "$work/de.log")"
[ -f "$work/project/try_qLp.php" ] || problem "no installer was written"
run_cli "$work/project" --name try --first-file index.php >"$work/en.log" 2>&1 || true
grep -q 'Searching for files in given directory' "$work/en.log" ||
    problem "without --lang the command line is not English: $(cat "$work/en.log")"
[ "$(run_cli --version)" = "quillpack-cli 1.0" ] || problem "version: $(run_cli --version)"

# The installed completion finds lang.lst at its installed place.
bash "$(dirname "$0")/completion-test.sh" "$root/usr/share/bash-completion/completions/quillpack-cli" \
    "$root/usr/bin" || problem "the installed completion"

# The window's part, when it was built.
if [ -x "$root/usr/bin/quillpack" ]; then
    depends_on libqt6widgets6
    depends_on qt6-qpa-plugins
    id=example.quillpack.Quillpack
    for file in "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml" \
        "usr/share/icons/hicolor/scalable/apps/$id.svg" "usr/share/icons/hicolor/48x48/apps/$id.png" \
        usr/share/man/man1/quillpack.1.gz; do
        [ -f "$root/$file" ] || problem "the package lacks $file"
    done
    desktop-file-validate "$root/usr/share/applications/$id.desktop" || problem "desktop entry"
    appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" || problem "metainfo"
    grep -qx 'Exec=quillpack %f' "$root/usr/share/applications/$id.desktop" || problem "Exec line"
    grep -qx 'MimeType=inode/directory;' "$root/usr/share/applications/$id.desktop" || problem "folders"
    if ! sh "$(dirname "$0")/window-caption.sh" "$root/usr/bin/quillpack" "$work/window" 'Quillpack 1.0'; then
        problem "the extracted window did not show 1.0 in its caption"
    fi
fi

exit $fail

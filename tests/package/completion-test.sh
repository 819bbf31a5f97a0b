#!/bin/bash
# completion-test.sh COMPLETION BIN_DIR
# Completes command lines as bash would, with the completion file loaded and the
# quillpack-cli of BIN_DIR (with lang.lst beside it) found on PATH.
set -u
completion=$1
PATH=$2:$PATH
work=$(mktemp -d "${TMPDIR:-/tmp}/quillpack-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
# shellcheck source=/dev/null
source "$completion"

mkdir -p "$work/site/css" "$work/sites"
: >"$work/site/index.php"
: >"$work/site/about.php"
: >"$work/site/shop_qLp.php"
cd "$work" || exit 1

# The codes the completion offers are those of the program's language list.
list=$2/lang.lst
[[ -f $list ]] || list=$2/../share/quillpack/lang.lst
mapfile -t languages <"$list"

fail=0
# expect WORDS... -- REPLIES...: the words of the command line, the last one being completed.
expect() {
    local words=() replies=()
    while [[ $1 != -- ]]; do
        words+=("$1")
        shift
    done
    shift
    replies=("$@")
    COMP_WORDS=("${words[@]}")
    COMP_CWORD=$((${#words[@]} - 1))
    COMPREPLY=()
    _quillpack_cli
    local got expected
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
    expected=$(printf '%s\n' "${replies[@]}" | sort)
    if [[ $got != "$expected" ]]; then
        echo "completing [${words[*]}]: got [${got//$'\n'/ }], expected [${expected//$'\n'/ }]"
        fail=1
    fi
}

expect quillpack-cli --l -- --lang --large --list
expect quillpack-cli --f -- --first-file
expect quillpack-cli - -- --name --first-file --lang --keep-installer --compress --large --data-file \
    --volume-size --verbose --exclude --exclude-vcs --output --sorted --password-file \
    --ask-password --list --verify --help --version
expect quillpack-cli --pa -- --password-file
expect quillpack-cli --d -- --data-file
expect quillpack-cli site --volume-size '' --
expect quillpack-cli --ex -- --exclude --exclude-vcs
expect quillpack-cli site --k -- --keep-installer
expect quillpack-cli si -- site sites
expect quillpack-cli site --lang '' -- "${languages[@]}"
expect quillpack-cli site --lang d -- de
# With '=' among the word breaks bash splits "--lang=d" into three words; without, one.
expect quillpack-cli site --lang = d -- de
expect quillpack-cli site --lang = -- "${languages[@]}"
expect quillpack-cli site --lang=e -- --lang=en_US
# The first file is completed inside PROJECT_DIR, the values of other options passed over.
expect quillpack-cli site --first-file a -- about.php
expect quillpack-cli site --first-file '' -- about.php css/ index.php shop_qLp.php
expect quillpack-cli --exclude x site --first-file c -- css/
expect quillpack-cli site --first-file = a -- about.php
expect quillpack-cli site --first-file=a -- --first-file=about.php
expect quillpack-cli site --first-file "$work/site/a" -- "$work/site/about.php"
expect quillpack-cli site --name '' --
expect quillpack-cli site --exclude '' --
expect quillpack-cli site --output s -- site sites
# An installer to list or verify: folders on the way, and installers.
expect quillpack-cli --list site/ -- site/css site/shop_qLp.php
expect quillpack-cli --verify=s -- --verify=site --verify=sites
exit $fail

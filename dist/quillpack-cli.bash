# bash completion for quillpack-cli

# The codes of lang.lst, found where the program finds it: beside the executable, else in
# share/quillpack above the executable's folder.
_quillpack_cli_languages() {
    local program folder
    program=$(type -P quillpack-cli) || return
    program=$(readlink -f -- "$program") || return
    folder=${program%/*}
    for list in "$folder/lang.lst" "$folder/../share/quillpack/lang.lst"; do
        if [[ -r $list ]]; then
            tr -d '\r' <"$list"
            return
        fi
    done
}

# The project folder among the words: the first that is neither an option nor the value of
# one, the word being completed left aside.
_quillpack_cli_project() {
    local i word takes=" --name --first-file --lang --volume-size --exclude --output --list --verify "
    for ((i = 1; i < ${#COMP_WORDS[@]}; i++)); do
        ((i == COMP_CWORD)) && continue
        word=${COMP_WORDS[i]}
        if [[ $word == = ]]; then
            ((i++))
        elif [[ $word == -* ]]; then
            if [[ $takes == *" $word "* && ${COMP_WORDS[i + 1]-} != = ]]; then
                ((i++))
            fi
        else
            printf '%s' "$word"
            return
        fi
    done
}

_quillpack_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local options="--name --first-file --lang --keep-installer --compress --large --data-file
        --volume-size --verbose --exclude --exclude-vcs
        --output --sorted --password-file --ask-password --list --verify --help --version"
    local IFS=$'\n'

    # --option=value is one word when '=' is not a word break, three when it is.
    local option="" value=$cur
    if [[ $cur == --*=* ]]; then
        option=${cur%%=*}
        value=${cur#*=}
    elif [[ $cur == = ]]; then
        option=$prev value=""
    elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
        option=${COMP_WORDS[COMP_CWORD - 2]}
    elif [[ $prev == --* ]]; then
        option=$prev
    fi

    case $option in
    --lang)
        COMPREPLY=($(compgen -W "$(_quillpack_cli_languages)" -- "$value"))
        ;;
    --first-file)
        # A relative first file lies inside PROJECT_DIR, as the program reads it.
        local project
        project=$(_quillpack_cli_project)
        if [[ $value != /* && -n $project && -d $project ]]; then
            local base=${project%/}/ reply
            COMPREPLY=()
            for reply in $(compgen -f -- "$base$value"); do
                [[ -d $reply ]] && reply+=/
                COMPREPLY+=("${reply#"$base"}")
            done
            # Into a folder without a blank behind it.
            [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == */ ]] && compopt -o nospace 2>/dev/null
        else
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$value"))
        fi
        ;;
    --list | --verify)
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -d -- "$value") $(compgen -f -X '!*_qLp.php' -- "$value"))
        ;;
    --password-file)
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -- "$value"))
        ;;
    --output)
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -d -- "$value"))
        ;;
    --name | --exclude | --volume-size)
        COMPREPLY=()
        ;;
    *)
        if [[ $cur == -* ]]; then
            IFS=$' \n'
            COMPREPLY=($(compgen -W "$options" -- "$cur"))
        else
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -d -- "$cur"))
        fi
        ;;
    esac
    # A value after "--option=" as one word keeps its option in front.
    if [[ $cur == --*=* ]]; then
        COMPREPLY=("${COMPREPLY[@]/#/$option=}")
    fi
}
complete -F _quillpack_cli quillpack-cli

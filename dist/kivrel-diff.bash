# bash completion for kivrel-diff.
#
# A word that begins with - completes to an option, read from the program's own --help, so that
# the completion lists exactly what the installed kivrel-diff accepts. The word after
# --float-tolerance is a number: nothing is offered. Any other word, and every word after --,
# completes to OLD or NEW: the .3ds files (in any case) and the directories, or, where no .3ds
# file matches, every file.

_kivrel_diff()
{
    local program=$1 cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    local i
    for ((i = 1; i < COMP_CWORD; ++i)); do
        [[ ${COMP_WORDS[i]} == -- ]] && break
    done
    local options_end=$((i < COMP_CWORD))

    compopt -o filenames 2>/dev/null
    if ((!options_end)) && [[ $prev == --float-tolerance ]]; then
        compopt +o filenames 2>/dev/null
        return
    fi
    if ((!options_end)) && [[ $cur == -* ]]; then
        compopt +o filenames 2>/dev/null
        # "  -q,--brief   Say only ..." under "Options:" gives -q and --brief.
        local line in_options=0 names options=()
        while IFS= read -r line; do
            if [[ $line == Options:* ]]; then
                in_options=1
            elif ((in_options)); then
                [[ -z $line ]] && break
                [[ $line =~ ^\ +(-[^ ]*) ]] || continue
                IFS=, read -ra names <<<"${BASH_REMATCH[1]}"
                options+=("${names[@]}")
            fi
        done < <("$program" --help 2>/dev/null)
        local option
        for option in "${options[@]}"; do
            [[ $option == "$cur"* ]] && COMPREPLY+=("$option")
        done
        return
    fi

    local name scenes=() dirs=() others=()
    while IFS= read -r name; do
        if [[ -d $name ]]; then
            dirs+=("$name")
        elif [[ ${name,,} == *.3ds ]]; then
            scenes+=("$name")
        else
            others+=("$name")
        fi
    done < <(compgen -f -- "$cur")
    if ((${#scenes[@]})); then
        COMPREPLY=("${scenes[@]}" "${dirs[@]}")
    else
        COMPREPLY=("${dirs[@]}" "${others[@]}")
    fi
}
complete -F _kivrel_diff kivrel-diff

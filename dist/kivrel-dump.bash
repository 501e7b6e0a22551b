# bash completion for kivrel-dump.
#
# A word that begins with - completes to an option. The options are read from the program's own
# --help, so that the completion lists exactly what the installed kivrel-dump accepts; after
# --values= comes all (or a number of elements, which is not completed), after --texture-path a
# directory. Any other word, and every word after --, completes to a file name: the .3ds files
# (in any case) and the directories, or, where no .3ds file matches, every file. File names come from the completion
# library's _filedir, which keeps a name with spaces or quotes whole.

_kivrel_dump()
{
    local program=$1 cur=${COMP_WORDS[COMP_CWORD]}
    COMPREPLY=()

    # --values=: bash takes the = for a word break of its own, and then completes the part
    # after it; where it does not, the whole word.
    local before=${COMP_LINE-}
    before=${before:0:${COMP_POINT-0}}
    if [[ $before =~ (^|[[:space:]])--values=([^[:space:]]*)$ ]]; then
        if [[ all == "${BASH_REMATCH[2]}"* ]]; then
            if [[ ${2-} == --values=* ]]; then COMPREPLY=(--values=all); else COMPREPLY=(all); fi
        fi
        return
    fi

    # --texture-path takes a folder.
    if ((COMP_CWORD > 1)) && [[ ${COMP_WORDS[COMP_CWORD - 1]} == --texture-path ]]; then
        _filedir -d
        return
    fi

    local i
    for ((i = 1; i < COMP_CWORD; ++i)); do
        [[ ${COMP_WORDS[i]} == -- ]] && break
    done
    if ((i == COMP_CWORD)) && [[ $cur == -* ]]; then
        # "  -q,--quiet   Print nothing ..." under "Options:" gives -q and --quiet.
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

    _kivrel_scene_files
}

# The .3ds files in any case and the directories; every file where no .3ds file matches.
# (kivrel-repair's completion, loaded on its own, has the same.)
_kivrel_scene_files()
{
    _filedir '3[dD][sS]'
    local name
    for name in "${COMPREPLY[@]}"; do
        [[ -d $name ]] || return
    done
    COMPREPLY=()
    _filedir
}
complete -F _kivrel_dump kivrel-dump

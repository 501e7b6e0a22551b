# bash completion for kivrel-repair.
#
# A word that begins with - completes to an option, read from the program's own --help, so that
# the completion lists exactly what the installed kivrel-repair accepts. The word after -o is
# where the copy goes: any file name or directory; the word after --root is a root's number, for
# which nothing is offered, nor after -j and --shard; after --output-dir a directory, after
# --files-from and --resume any file. Any other word, and every word after --,
# completes to FILE: the .3ds files (in any case) and the directories, or, where no .3ds file
# matches, every file. File names come from the completion library's _filedir, which keeps a
# name with spaces or quotes whole.

_kivrel_repair()
{
    local program=$1 cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    local i
    for ((i = 1; i < COMP_CWORD; ++i)); do
        [[ ${COMP_WORDS[i]} == -- ]] && break
    done
    local options_end=$((i < COMP_CWORD))

    if ((!options_end)) && [[ $prev == -o ]]; then
        _filedir
        return
    fi
    if ((!options_end)) && [[ $prev == --root || $prev == -j || $prev == --jobs || $prev == --shard ]]; then
        return
    fi
    if ((!options_end)) && [[ $prev == --output-dir ]]; then
        _filedir -d
        return
    fi
    if ((!options_end)) && [[ $prev == --files-from || $prev == --resume ]]; then
        _filedir
        return
    fi
    if ((!options_end)) && [[ $cur == -* ]]; then
        # "  -n,--dry-run   Read and report ..." under "Options:" gives -n and --dry-run.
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
# (kivrel-dump's completion, loaded on its own, has the same.)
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
complete -F _kivrel_repair kivrel-repair

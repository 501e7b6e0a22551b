# bash completion for kivrel-check.
#
# A word that begins with - completes to an option, and the word after --ignore or --only to the
# ids of the checks (after the commas of a list, the next id), both read from the program's own
# --help, so that the completion offers exactly what the installed kivrel-check accepts; after
# --severity, an id and its = complete to the id's levels. The word after --config completes to
# any file, after --texture-path to a folder. Any other word, and every word after --, completes
# to FILE: the .3ds files (in any case) and the directories, or, where no .3ds file matches,
# every file.

_kivrel_check()
{
    local program=$1 cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    local i
    for ((i = 1; i < COMP_CWORD; ++i)); do
        [[ ${COMP_WORDS[i]} == -- ]] && break
    done
    local options_end=$((i < COMP_CWORD))

    local line section= names options=() checks=()
    if ((!options_end)) && [[ $prev == --ignore || $prev == --only || $prev == --severity || $cur == -* ]]; then
        # "  --json   One JSON ..." under "Options:", "  face-vertex   error ..." under "Checks:".
        while IFS= read -r line; do
            case $line in
            Options:*) section=options ;;
            Checks:*) section=checks ;;
            '') section= ;;
            *)
                if [[ $section == options && $line =~ ^\ +(-[^ ]*) ]]; then
                    IFS=, read -ra names <<<"${BASH_REMATCH[1]}"
                    options+=("${names[@]}")
                elif [[ $section == checks && $line =~ ^\ +([a-z-]+)\ +(error|warning|info|hint) ]]; then
                    checks+=("${BASH_REMATCH[1]}")
                fi
                ;;
            esac
        done < <("$program" --help 2>/dev/null)
    fi
    if ((!options_end)) && [[ $prev == --max-findings ]]; then
        return  # a number
    fi
    if ((!options_end)) && [[ $prev == --texture-path ]]; then
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -d -- "$cur"))
        return
    fi
    if ((!options_end)) && [[ $prev == --config ]]; then
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -- "$cur"))
        return
    fi
    if ((!options_end)) && [[ $prev == --severity ]]; then
        # ID=LEVEL entries: after an id's =, its levels; else the ids, each with its =.
        local head= last=$cur id level
        if [[ $cur == *,* ]]; then
            head=${cur%,*},
            last=${cur##*,}
        fi
        if [[ $last == *=* ]]; then
            for level in error warning info hint off; do
                [[ ${last%%=*}=$level == "$last"* ]] && COMPREPLY+=("$head${last%%=*}=$level")
            done
        else
            compopt -o nospace 2>/dev/null
            for id in "${checks[@]}"; do
                [[ $id == "$last"* ]] && COMPREPLY+=("$head$id=")
            done
        fi
        return
    fi
    if ((!options_end)) && [[ $prev == --ignore || $prev == --only ]]; then
        # A list: the ids given so far stay, the last one completes.
        local head= last=$cur id
        if [[ $cur == *,* ]]; then
            head=${cur%,*},
            last=${cur##*,}
        fi
        for id in "${checks[@]}"; do
            [[ $id == "$last"* ]] && COMPREPLY+=("$head$id")
        done
        return
    fi
    if ((!options_end)) && [[ $cur == -* ]]; then
        local option
        for option in "${options[@]}"; do
            [[ $option == "$cur"* ]] && COMPREPLY+=("$option")
        done
        return
    fi

    compopt -o filenames 2>/dev/null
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
complete -F _kivrel_check kivrel-check

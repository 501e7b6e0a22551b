#!/usr/bin/env bash
# check-repair-completion.sh REPAIR COMPLETION: the bash completion of kivrel-repair, run as bash
# runs it, offers exactly the options that `kivrel-repair --help` lists, any file after -o, and
# for FILE the .3ds files (in any case) and the directories first.
set -euo pipefail
repair=$1
completion=$2

fail() { echo "completion: $*"; exit 1; }

# The completion runs inside bash-completion, whose _filedir it uses.
library=/usr/share/bash-completion/bash_completion
[ -r "$library" ] || { echo "completion: $library is missing (Debian's bash-completion)"; exit 77; }
# shellcheck source=/dev/null
set +u
source "$library"
# shellcheck source=/dev/null
source "$completion"
set -u

# complete WORD...: what the completion offers for the last WORD, one per line, sorted.
complete_words() {
  COMP_WORDS=("$repair" "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _kivrel_repair "$repair" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  if ((${#COMPREPLY[@]})); then printf '%s\n' "${COMPREPLY[@]}" | sort; fi
}

expect() {
  local what=$1 wanted=$2 actual=$3
  if [ "$actual" != "$wanted" ]; then
    echo "$what: expected"; printf '%s\n' "$wanted"
    echo "offered"; printf '%s\n' "$actual"
    fail "$what"
  fi
}

from_help=$("$repair" --help | sed -n '/^Options:/,/^$/p' | grep -E '^ +-' |
            awk '{ print $1 }' | tr ',' '\n' | sort)
[ -n "$from_help" ] || fail "no option found in $repair --help"
expect "options for -" "$from_help" "$(complete_words -)"
expect "options for --d" "--dry-run" "$(complete_words --d)"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
touch cut.3ds UPPER.3DS notes.txt 'two words.3ds' "it's.3ds" -- -dash.3ds
mkdir scenes

expect "FILE for nothing" "$(printf '%s\n' -dash.3ds UPPER.3DS cut.3ds "it's.3ds" scenes 'two words.3ds' | sort)" \
       "$(complete_words '')"
expect "FILE after an option" "cut.3ds" "$(complete_words -n c)"
expect "OUT after -o, any file" "notes.txt" "$(complete_words -o n)"
expect "OUT after -o, a .3ds too" "cut.3ds" "$(complete_words -o c)"
expect "a root's number after --root, nothing" "" "$(complete_words --root c)"
expect "FILE after --root N" "cut.3ds" "$(complete_words --root 2 c)"
expect "options for --r" "$(printf '%s\n' --recursive --resume --root)" "$(complete_words --r)"
expect "a folder after --output-dir" "scenes" "$(complete_words --output-dir s)"
expect "nothing after --shard" "" "$(complete_words --shard c)"
expect "FILE after -- and -o" "-dash.3ds" "$(complete_words -o out.3ds -- -)"
# A name with a space or a quote is one word, after -o as for FILE.
expect "OUT after -o, a name with a space" "two words.3ds" "$(complete_words -o tw)"
expect "OUT after -o, a name with a quote" "it's.3ds" "$(complete_words -o it)"
expect "FILE with a space" "two words.3ds" "$(complete_words -n tw)"

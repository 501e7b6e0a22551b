#!/usr/bin/env bash
# check-completion.sh DUMP COMPLETION: the bash completion of kivrel-dump, run as bash runs it,
# offers exactly the options that `kivrel-dump --help` lists, and offers file names with the
# .3ds files (in any case) and the directories first.
set -euo pipefail
dump=$1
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
  COMP_WORDS=("$dump" "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _kivrel_dump "$dump" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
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

# The options, read from --help the same way as the manual page's check does.
from_help=$("$dump" --help | sed -n '/^Options:/,/^$/p' | grep -E '^ +-' |
            awk '{ print $1 }' | tr ',' '\n' | sort)
[ -n "$from_help" ] || fail "no option found in $dump --help"
expect "options for -" "$from_help" "$(complete_words -)"
expect "options for --" "$(grep -- '^--' <<<"$from_help")" "$(complete_words --)"
expect "options for --q" "--quiet" "$(complete_words --q)"
expect "options for --va" "--values" "$(complete_words --va)"

# --values=a, as bash splits it at the = and as it stands whole where = breaks no word.
values_of() {
  COMP_LINE="$dump $1"
  COMP_POINT=${#COMP_LINE}
  COMP_WORDS=("$dump" "${@:3}")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _kivrel_dump "$dump" "$2" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}"
}
expect "--values=a split at the =" "all" "$(values_of --values=a a --values = a)"
expect "--values= split at the =" "all" "$(values_of --values= '' --values = '')"
expect "--values=a whole" "--values=all" "$(values_of --values=a --values=a --values=a)"
expect "--values=3" "" "$(values_of --values=3 3 --values = 3)"
unset COMP_LINE COMP_POINT

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
touch lower.3ds UPPER.3DS Mixed.3Ds notes.txt 'two words.3ds' -- -dash.3ds
mkdir scenes
touch scenes/readme.txt

expect "files for nothing" "$(printf '%s\n' -dash.3ds Mixed.3Ds UPPER.3DS lower.3ds scenes 'two words.3ds' | sort)" \
       "$(complete_words '')"
expect "files after an option" "$(printf '%s\n' lower.3ds)" "$(complete_words --json l)"
# No .3ds file matches: every file does.
expect "files without a .3ds" "notes.txt" "$(complete_words n)"
expect "files in a folder without a .3ds" "scenes/readme.txt" "$(complete_words scenes/)"
# After -- a word that begins with - is a file.
expect "files after --" "-dash.3ds" "$(complete_words -- -)"
# A name with a space is one word.
expect "a name with a space" "two words.3ds" "$(complete_words tw)"

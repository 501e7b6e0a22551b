#!/usr/bin/env bash
# check-diff-completion.sh DIFF COMPLETION: the bash completion of kivrel-diff, run as bash runs
# it, offers exactly the options that `kivrel-diff --help` lists, nothing after
# --float-tolerance, and for OLD and NEW the .3ds files (in any case) and the directories first.
set -euo pipefail
diff=$1
completion=$2

fail() { echo "completion: $*"; exit 1; }

# shellcheck source=/dev/null
source "$completion"

complete_words() {
  COMP_WORDS=("$diff" "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _kivrel_diff "$diff" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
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

from_help=$("$diff" --help | sed -n '/^Options:/,/^$/p' | grep -E '^ +-' |
            awk '{ print $1 }' | tr ',' '\n' | sort)
[ -n "$from_help" ] || fail "no option found in $diff --help"
expect "options for -" "$from_help" "$(complete_words -)"
expect "options for --no" "--no-values" "$(complete_words --no)"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
touch old.3ds NEW.3DS notes.txt
mkdir scenes

expect "OLD for nothing" "$(printf '%s\n' NEW.3DS old.3ds scenes | sort)" "$(complete_words '')"
expect "NEW after OLD" "old.3ds" "$(complete_words old.3ds o)"
expect "nothing after --float-tolerance" "" "$(complete_words --float-tolerance '')"
expect "every file where no .3ds matches" "notes.txt" "$(complete_words n)"
echo "completion offers what kivrel-diff takes"

#!/usr/bin/env bash
# check-check-completion.sh CHECK COMPLETION: the bash completion of kivrel-check, run as bash
# runs it, offers exactly the options that `kivrel-check --help` lists, the checks' ids after
# --only and --ignore, each id's levels after --severity, any file after --config, a folder after
# --texture-path, and for FILE
# the .3ds files (in any case) and the directories first.
set -euo pipefail
check=$1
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
  COMP_WORDS=("$check" "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _kivrel_check "$check" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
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

from_help=$("$check" --help | sed -n '/^Options:/,/^$/p' | grep -E '^ +-' |
            awk '{ print $1 }' | tr ',' '\n' | sort)
[ -n "$from_help" ] || fail "no option found in $check --help"
ids=$("$check" --help | sed -n '/^Checks:/,/^$/p' | awk 'NR > 1 && NF { print $1 }' | sort)
[ "$(printf '%s\n' "$ids" | wc -l)" -gt 10 ] || fail "no checks found in $check --help"
expect "options for -" "$from_help" "$(complete_words -)"
expect "options for --s" "$(printf '%s\n' --severity --shard --strict)" "$(complete_words --s)"

expect "every id after --ignore" "$ids" "$(complete_words --ignore '')"
expect "every id after --only" "$ids" "$(complete_words --only '')"
expect "the next id of a list" "$(printf '%s\n' "$ids" | sed -n 's/^node-/map-missing,node-/p')" \
       "$(complete_words --only map-missing,node-)"
expect "an id and its = after --severity" "mirrored=" "$(complete_words --severity mir)"
expect "its levels after the =" "$(printf '%s\n' mirrored=error mirrored=hint mirrored=info mirrored=off mirrored=warning)" \
       "$(complete_words --severity mirrored=)"
expect "a level begun, after a list's comma" "face-vertex=off,mirrored=off" "$(complete_words --severity face-vertex=off,mirrored=o)"
expect "nothing after --max-findings" "" "$(complete_words --max-findings 1)"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
touch cut.3ds UPPER.3DS policy.toml
mkdir scenes
expect "any file after --config" "policy.toml" "$(complete_words --config p)"
expect "a folder after --texture-path" "scenes" "$(complete_words --texture-path '')"
expect "FILE for nothing" "$(printf '%s\n' UPPER.3DS cut.3ds scenes | sort)" "$(complete_words '')"
expect "FILE after a level" "cut.3ds" "$(complete_words --severity mirrored=error c)"

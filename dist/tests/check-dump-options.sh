#!/usr/bin/env bash
# check-dump-options.sh DUMP PAGE: the options that `kivrel-dump --help` lists and those that
# the OPTIONS section of its manual page describes are the same.
set -euo pipefail
dump=$1
page=$2

# "  -h,--help   Print this help ..." gives -h and --help.
from_help=$("$dump" --help | sed -n '/^Options:/,/^$/p' | grep -E '^ +-' |
            awk '{ print $1 }' | tr ',' '\n' | sort -u)

# Each tag of OPTIONS stands at the paragraph indentation: "--json Print ...", "-q, --quiet",
# "--values[=N|=all]" (an optional argument is not part of the name).
from_page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" | sed -n '/^OPTIONS$/,/^[A-Z]/p' |
            grep -E '^ {7}-' |
            awk '{ for (i = 1; i <= NF; ++i) { sub(/,$/, "", $i); sub(/\[=.*/, "", $i); if ($i !~ /^-/) break; print $i } }' |
            sort -u)

if [ -z "$from_help" ]; then
  echo "no option found in $dump --help"
  exit 1
fi
if [ "$from_help" != "$from_page" ]; then
  echo "--help lists:"; printf '%s\n' "$from_help"
  echo "$page describes:"; printf '%s\n' "$from_page"
  exit 1
fi

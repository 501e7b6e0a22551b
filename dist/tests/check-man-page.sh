#!/usr/bin/env bash
# check-man-page.sh PAGE: the page renders with `man -l` without one warning of groff or man,
# and every placeholder of its template was filled in.
set -euo pipefail
page=$1

if grep -n '@[A-Za-z_]*@' "$page"; then
  echo "$page: a placeholder was left unfilled"
  exit 1
fi

# The rendering is thrown away: only what man and groff say on the side counts.
if ! warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null); then
  printf '%s\n' "$warnings"
  echo "$page: man -l failed"
  exit 1
fi
if [ -n "$warnings" ]; then
  printf '%s\n' "$warnings"
  echo "$page: man -l warns"
  exit 1
fi

text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page")
for section in NAME SYNOPSIS DESCRIPTION 'SEE ALSO'; do
  if ! grep -qx "$section" <<<"$text"; then
    echo "$page: no $section section in the rendered page"
    exit 1
  fi
done

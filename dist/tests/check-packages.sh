#!/usr/bin/env bash
# check-packages.sh DEB...: lintian, at its most pedantic and with its informational tags, says
# nothing against the packages, and appstreamcli finds no fault in the AppStream metadata as the
# packages lay it out. A check whose tool is not installed is left out, with a line saying so;
# `make lint` installs both.
set -euo pipefail

status=0

if command -v lintian >/dev/null; then
  # The tags come on the standard output; lintian's other remarks (such as its dislike of
  # running as root) on the standard error.
  # Its search of the binaries for misspelt words reads the optimiser's immediate operands as text
  # ("leng" and a REX prefix as "lengH", "mor" before an 'e' built apart): which such words a build
  # holds changes with its code, so that check is left out; every other tag counts.
  if ! tags=$(lintian --pedantic -I --suppress-tags spelling-error-in-binary "$@"); then
    status=1
  fi
  if [ -n "$tags" ]; then
    printf '%s\n' "$tags"
    status=1
  fi
  [ "$status" = 0 ] && echo "lintian --pedantic -I (but the binaries' spelling): nothing against $*"
else
  echo "lintian is not installed: the packages are not checked with it"
fi

if command -v appstreamcli >/dev/null; then
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  for deb in "$@"; do
    tree="$scratch/$(basename "$deb" .deb)"
    dpkg-deb -x "$deb" "$tree"
    [ -d "$tree/usr/share/metainfo" ] || continue
    # --strict fails on any note above the pedantic ones. One note is expected and made
    # pedantic: the id's domain, kivrel.invalid, is reserved and so in no list of the
    # validator's (see dist/CMakeLists.txt).
    if ! appstreamcli validate-tree --no-net --pedantic --explain --strict \
         --override=cid-maybe-not-rdns=pedantic "$tree"; then
      echo "appstreamcli: the metadata of $deb is not valid"
      status=1
    fi
  done
else
  echo "appstreamcli is not installed: the metadata is not checked with it"
fi

exit "$status"

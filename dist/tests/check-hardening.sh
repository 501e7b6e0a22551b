#!/usr/bin/env bash
# check-hardening.sh PROGRAM...: each program carries the distribution's hardening as lintian
# looks for it: a position-independent executable, relocations made read-only (relro) and bound
# at start (now), the stack protector, and fortified libc calls.
set -euo pipefail

status=0
for program in "$@"; do
  missing=()
  # Read whole before grep -q looks: under pipefail, readelf killed by the pipe grep -q closes
  # early would fail the check now and then.
  header=$(readelf -hW "$program")
  segments=$(readelf -lW "$program")
  dynamic=$(readelf -dW "$program")
  grep -q 'Type: *DYN' <<<"$header" || missing+=(PIE)
  grep -q 'GNU_RELRO' <<<"$segments" || missing+=(relro)
  grep -Eq '\(FLAGS\) +BIND_NOW|\(FLAGS_1\) +Flags:.* NOW' <<<"$dynamic" || missing+=(now)
  symbols=$(readelf --dyn-syms -W "$program")
  grep -q ' __stack_chk_fail@' <<<"$symbols" || missing+=("stack protector")
  grep -Eq ' __[a-z]+_chk@' <<<"$(grep -v ' __stack_chk_fail@' <<<"$symbols")" || missing+=(fortify)
  if ((${#missing[@]})); then
    echo "$program: no $(IFS=,; echo "${missing[*]}" | sed 's/,/, no /g')"
    status=1
  fi
done
exit "$status"

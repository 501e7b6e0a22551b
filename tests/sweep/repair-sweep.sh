#!/usr/bin/env bash
# repair-sweep.sh REPAIR DUMP [CUTS] [JOBS]: real models cut short and repaired. Every 3DS model of
# Debian's assimp-testmodels is cut at CUTS lengths spread over its size (every length from 1 to
# its size when CUTS is 0, the default), and each cut is repaired with REPAIR. Every copy must
# read back whole with DUMP (exit status 0) and repair to itself (exit status 0, the same bytes);
# each copy that still holds a face is loaded with assimp-utils' `assimp info`; every copy is read
# by lib3ds's `3dsdump -s` within 10 seconds. Prints the figures, and each kind of refusal of
# the importer with its message, its count and a file that shows it. Fails when a copy does not
# read back whole, is not its own repair, or makes 3dsdump crash or hang.
#
# assimp-utils, lib3ds-dev and assimp-testmodels are test tools only; without them the sweep is
# skipped (exit status 77), saying so.
set -euo pipefail
repair=$(realpath "$1")
dump=$(realpath "$2")
cuts=${3:-0}
jobs=${4:-4}
models_dir=/usr/share/assimp/models/3DS

missing=()
command -v assimp >/dev/null || missing+=("assimp (assimp-utils)")
command -v 3dsdump >/dev/null || missing+=("3dsdump (lib3ds-dev)")
[ -d "$models_dir" ] || missing+=("$models_dir (assimp-testmodels)")
if ((${#missing[@]})); then
  echo "repair sweep skipped: not installed: ${missing[*]}"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/cuts" "$work/keep"

# One cut: LENGTH MODEL. Prints "model length repair-status faces assimp-status 3dsdump-status
# check", then the importer's message after a tab.
cut_one() {
  local length=$1 model=$2
  local name base cut copy again status faces=0 loaded=- lib=- check=ok message=
  base=$(basename "$model")
  name="$work/cuts/$base.$length"
  cut="$name.3ds"
  copy="$name.copy.3ds"
  again="$name.again.3ds"
  head -c "$length" "$model" >"$cut"
  status=0
  "$repair" -o "$copy" "$cut" 2>/dev/null || status=$?
  if [ "$status" -le 1 ]; then
    "$dump" -q "$copy" || check=not-whole
    local again_status=0
    "$repair" -o "$again" "$copy" 2>/dev/null || again_status=$?
    if [ "$again_status" -ne 0 ] || ! cmp -s "$copy" "$again"; then check=not-idempotent; fi
    if "$dump" "$copy" | grep -q -- '--facelist\[[1-9]'; then faces=1; fi
    if [ "$faces" = 1 ]; then
      loaded=0
      local out
      out=$(timeout 60 assimp info "$copy" 2>&1) || loaded=$?
      if [ "$loaded" != 0 ]; then
        message=$(grep -m1 -E 'ERROR|rror' <<<"$out" || echo "exit status $loaded")
        cp "$cut" "$work/keep/$base.$length.3ds"
      fi
    fi
    lib=0
    timeout 10 3dsdump -s "$copy" >/dev/null 2>&1 || lib=$?
    if [ "$lib" -ge 124 ]; then cp "$cut" "$work/keep/$base.$length.3ds"; fi
  fi
  [ "$check" = ok ] || cp "$cut" "$work/keep/$base.$length.3ds"
  printf '%s %s %s %s %s %s %s\t%s\n' "$base" "$length" "$status" "$faces" "$loaded" "$lib" "$check" "$message"
  rm -f "$cut" "$copy" "$again"
}
export -f cut_one
export repair dump work

for model in "$models_dir"/*.3ds "$models_dir"/*.3DS; do
  size=$(stat -c %s "$model")
  if [ "$cuts" = 0 ] || [ "$cuts" -ge "$size" ]; then
    seq 1 "$size"
  else
    # CUTS lengths spread evenly from 1 to the size, the whole file included.
    awk -v n="$cuts" -v size="$size" 'BEGIN { for (i = 1; i <= n; ++i) print int(1 + (size - 1) * i / n) }'
  fi | sed "s|\$| $model|"
done | xargs -P "$jobs" -L 1 bash -c 'cut_one "$@"' _ >"$work/results"

results="$work/results"
awk -F'\t' '
  { split($1, f, " "); n++
    if (f[3] == 2) refused++
    if (f[4] == 1) { faces++; if (f[5] == 0) loaded++ }
    if (f[6] != "-" && f[6] >= 128) crashes++
    if (f[6] == 124) hangs++
    if (f[7] != "ok") bad[f[7]]++ }
  END {
    printf "cut files: %d\n", n
    printf "refused by the repair (no 3DS root: fewer than 6 bytes): %d\n", refused
    printf "copies holding a face: %d\n", faces
    printf "loaded by assimp info: %d of %d\n", loaded, faces
    printf "3dsdump -s crashes: %d, hangs (10 s): %d\n", crashes, hangs
    for (k in bad) printf "copies that fail the %s check: %d\n", k, bad[k]
  }' "$results"
echo "per model (cuts, copies with a face, loaded):"
awk -F'\t' '{ split($1, f, " "); n[f[1]]++; if (f[4] == 1) { fc[f[1]]++; if (f[5] == 0) ld[f[1]]++ } }
  END { for (m in n) printf "  %s: %d, %d, %d\n", m, n[m], fc[m], ld[m] }' "$results" | sort
echo "refusals of the importer (count, message, a cut that shows it):"
awk -F'\t' '{ split($1, f, " "); if (f[4] == 1 && f[5] != 0) { c[$2]++; if (!($2 in ex)) ex[$2] = f[1] " cut at " f[2] } }
  END { for (m in c) printf "  %d  %s  (%s)\n", c[m], m, ex[m] }' "$results" | sort -rn
if [ -n "${KIVREL_SWEEP_KEEP:-}" ]; then
  mkdir -p "$KIVREL_SWEEP_KEEP"
  cp "$work/keep/"* "$KIVREL_SWEEP_KEEP/" 2>/dev/null || true
  cp "$results" "$KIVREL_SWEEP_KEEP/results.txt"
fi
failed=$(awk -F'\t' '{ split($1, f, " "); if (f[7] != "ok" || (f[6] != "-" && f[6] >= 124)) n++ } END { print n + 0 }' "$results")
if [ "$failed" -gt 0 ]; then
  echo "repair sweep: $failed copies are not whole, not their own repair, or crash or hang 3dsdump"
  exit 1
fi

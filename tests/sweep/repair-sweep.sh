#!/usr/bin/env bash
# repair-sweep.sh REPAIR DUMP [CUTS] [JOBS] [MAKE_GENERATED COUNT]: real models cut short, and
# generated files, repaired. Every 3DS model in the folders of real-models.txt (beside this
# script: Debian's assimp-testmodels, glmark2-data, gl-117-data, stormbaancoureur-data), each
# folder where it is installed, is cut at CUTS lengths
# spread over its size (every length from 1 to its size when CUTS is 0, the default); with
# MAKE_GENERATED (kivrel-make-generated), the COUNT seeds' generated files and scenes with wrong
# mesh contents are added. Each input is repaired with REPAIR. Every copy must read back whole
# with DUMP (exit status 0) and repair to itself (exit status 0, the same bytes); input and copy
# are each loaded with assimp-utils' `assimp info` and read by lib3ds's `3dsdump -s` within 10
# seconds (READ_TIMEOUT), and each copy by `3dsdump -t` too, which reads the keyframer's tracks. Prints the figures, and each kind of refusal of the importer with its message, its
# count and a file that shows it. Fails when a copy does not read back whole, is not its own
# repair, makes 3dsdump crash or hang, or is refused by assimp where its input was loaded.
#
# assimp-utils, lib3ds-dev and the models' packages are test tools only; without the readers, or
# without any of the models' folders, the sweep is skipped (exit status 77), saying so.
set -euo pipefail
repair=$(realpath "$1")
dump=$(realpath "$2")
cuts=${3:-0}
jobs=${4:-4}
generate=${5:+$(realpath "$5")}
count=${6:-0}

missing=() models_dirs=() absent=()
command -v assimp >/dev/null || missing+=("assimp (assimp-utils)")
command -v 3dsdump >/dev/null || missing+=("3dsdump (lib3ds-dev)")
while read -r dir package; do
  if [ -d "$dir" ]; then models_dirs+=("$dir"); else absent+=("$dir ($package)"); fi
done < <(grep '^/' "$(dirname "$0")/real-models.txt")
((${#models_dirs[@]})) || missing+=("${absent[@]}")
if ((${#missing[@]})); then
  echo "repair sweep skipped: not installed: ${missing[*]}"
  exit 77
fi
((${#absent[@]} == 0)) || echo "repair sweep: not installed, going on without them: ${absent[*]}"
models=()
for dir in "${models_dirs[@]}"; do
  for model in "$dir"/*.3[dD][sS]; do [ ! -e "$model" ] || models+=("$model"); done
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/cuts" "$work/keep" "$work/generated"

# One input: LENGTH MODEL, the first LENGTH bytes of MODEL, or 0 GENERATED, a generated file
# whole. Prints "model length repair-status faces assimp-status 3dsdump-status check
# input-assimp-status input-3dsdump-status", then the importer's message after a tab.
cut_one() {
  local length=$1 model=$2
  local name base cut copy again status faces=0 loaded=- lib=- check=ok message= in_loaded=0 in_lib=0
  base=$(basename "$model")
  name="$work/cuts/$base.$length"
  cut="$name.3ds"
  copy="$name.copy.3ds"
  again="$name.again.3ds"
  if [ "$length" = 0 ]; then cp "$model" "$cut"; else head -c "$length" "$model" >"$cut"; fi
  timeout 60 assimp info "$cut" >/dev/null 2>&1 || in_loaded=$?
  # In a subshell, so that a crash is not said on standard error.
  in_lib=$( (timeout "$READ_TIMEOUT" 3dsdump -s "$cut" >/dev/null 2>&1; echo $?) 2>/dev/null)
  status=0
  "$repair" -o "$copy" "$cut" 2>"$name.report" || status=$?
  if [ "$status" -le 1 ]; then
    "$dump" -q "$copy" || check=not-whole
    local again_status=0
    "$repair" -o "$again" "$copy" 2>/dev/null || again_status=$?
    if [ "$again_status" -ne 0 ] || ! cmp -s "$copy" "$again"; then check=not-idempotent; fi
    # grep -q stops at the first match, which pipefail would take for the dump's failure.
    if grep -q -- '--facelist\[[1-9]' < <("$dump" "$copy"); then faces=1; fi
    if [ "$faces" = 1 ] || [ "$in_loaded" = 0 ]; then
      loaded=0
      local out
      out=$(timeout 60 assimp info "$copy" 2>&1) || loaded=$?
      if [ "$loaded" != 0 ]; then
        message=$(grep -m1 -E 'ERROR|rror' <<<"$out" || echo "exit status $loaded")
        cp "$cut" "$work/keep/$base.$length.3ds"
      fi
    fi
    lib=$( (timeout "$READ_TIMEOUT" 3dsdump -s "$copy" >/dev/null 2>&1; echo $?) 2>/dev/null)
    # The keyframer's tracks are read by -t too: a count of millions of keys hangs it there.
    if [ "$lib" -lt 124 ]; then
      local tracks
      tracks=$( (timeout "$READ_TIMEOUT" 3dsdump -t "$copy" >/dev/null 2>&1; echo $?) 2>/dev/null)
      if [ "$tracks" -ge 124 ]; then lib=$tracks; fi
    fi
    if [ "$lib" -ge 124 ]; then cp "$cut" "$work/keep/$base.$length.3ds"; fi
  fi
  [ "$check" = ok ] || cp "$cut" "$work/keep/$base.$length.3ds"
  if [ "$in_loaded" = 0 ] && [ "$loaded" != 0 ] && [ "$check" = ok ]; then
    # assimp takes a face's corner past the vertices to be the last vertex: where the faces
    # that the repair dropped for it were all the importer kept, it loads the input alone.
    if grep -q '\[face-vertex\]$' "$name.report" && grep -qE 'No faces loaded|No meshes remaining' <<<"$message"; then
      check=assimp-clamped
    else
      check=worse-for-assimp
    fi
  fi
  printf '%s %s %s %s %s %s %s %s %s\t%s\n' "$base" "$length" "$status" "$faces" "$loaded" "$lib" "$check" \
    "$in_loaded" "$in_lib" "$message"
  rm -f "$cut" "$copy" "$again" "$name.report"
}
export -f cut_one
# How long 3dsdump may read one file before it counts as a hang (10 seconds unless READ_TIMEOUT says).
READ_TIMEOUT=${READ_TIMEOUT:-10}
export repair dump work READ_TIMEOUT

for model in "${models[@]}"; do
  size=$(stat -c %s "$model")
  if [ "$cuts" = 0 ] || [ "$cuts" -ge "$size" ]; then
    seq 1 "$size"
  else
    # CUTS lengths spread evenly from 1 to the size, the whole file included.
    awk -v n="$cuts" -v size="$size" 'BEGIN { for (i = 1; i <= n; ++i) print int(1 + (size - 1) * i / n) }'
  fi | sed "s|\$| $model|"
done >"$work/inputs"
if [ -n "$generate" ] && [ "$count" -gt 0 ]; then
  "$generate" "$work/generated" 1 "$count" --scenes
  rm -f "$work/generated/every-payload.3ds"
  for file in "$work/generated"/*.3ds; do echo "0 $file"; done >>"$work/inputs"
fi
xargs -P "$jobs" -L 1 bash -c 'cut_one "$@"' _ <"$work/inputs" >"$work/results"

results="$work/results"
summary() {
  awk -F'\t' -v what="$1" '
    { split($1, f, " "); n++
      if (f[3] == 2) refused++
      if (f[4] == 1) faces++
      if (f[5] == 0) loaded++
      if (f[8] == 0) inLoaded++
      if (f[6] != "-" && f[6] >= 128) crashes++
      if (f[6] == 124) hangs++
      if (f[9] >= 128) inCrashes++
      if (f[9] == 124) inHangs++
      if (f[7] == "assimp-clamped") clamped++
      else if (f[7] != "ok") bad[f[7]]++ }
    END {
      printf "%s: %d\n", what, n
      printf "  refused by the repair (no 3DS root): %d\n", refused
      printf "  copies holding a face: %d\n", faces
      printf "  loaded by assimp info: %d inputs, %d copies\n", inLoaded, loaded
      printf "  3dsdump -s crashes: %d inputs; -s or -t: %d copies; hangs (10 s): %d inputs; -s or -t: %d copies\n", inCrashes, crashes, inHangs, hangs
      printf "  inputs assimp loaded by taking corners past the vertices to be the last vertex, whose copy lost those faces (face-vertex): %d\n", clamped
      for (k in bad) printf "  copies that fail the %s check: %d\n", k, bad[k]
    }'
}
grep -v '^scene-\|^[0-9]*\.3ds ' "$results" | summary "cut real models" || true
if [ -n "$generate" ] && [ "$count" -gt 0 ]; then
  grep '^[0-9]*\.3ds ' "$results" | summary "generated files" || true
  grep '^scene-' "$results" | summary "generated scenes with wrong mesh contents" || true
fi
echo "per model (cuts, copies with a face, loaded):"
awk -F'\t' '{ split($1, f, " "); n[f[1]]++; if (f[4] == 1) { fc[f[1]]++; if (f[5] == 0) ld[f[1]]++ } }
  END { for (m in n) if (m !~ /^(scene-)?[0-9]+\.3ds$/) printf "  %s: %d, %d, %d\n", m, n[m], fc[m], ld[m] }' "$results" | sort
echo "refusals of the importer (count, message, a cut that shows it):"
awk -F'\t' '{ split($1, f, " "); if (f[4] == 1 && f[5] != 0) { c[$2]++; if (!($2 in ex)) ex[$2] = f[1] " cut at " f[2] } }
  END { for (m in c) printf "  %d  %s  (%s)\n", c[m], m, ex[m] }' "$results" | sort -rn
if [ -n "${KIVREL_SWEEP_KEEP:-}" ]; then
  mkdir -p "$KIVREL_SWEEP_KEEP"
  cp "$work/keep/"* "$KIVREL_SWEEP_KEEP/" 2>/dev/null || true
  cp "$results" "$KIVREL_SWEEP_KEEP/results.txt"
fi
failed=$(awk -F'\t' '{ split($1, f, " "); if ((f[7] != "ok" && f[7] != "assimp-clamped") || (f[6] != "-" && f[6] >= 124)) n++ } END { print n + 0 }' "$results")
if [ "$failed" -gt 0 ]; then
  echo "repair sweep: $failed copies are not whole, not their own repair, crash or hang 3dsdump, or are refused by assimp where their input was loaded"
  exit 1
fi

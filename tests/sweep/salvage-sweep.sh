#!/usr/bin/env bash
# salvage-sweep.sh REPAIR DUMP [KINDS] [JOBS] [CHANGES] [STRIDE] [CUTS]: a repaired copy is never worse than its
# input for any reader. Every 3DS model in the folders of real-models.txt (beside this script:
# Debian's assimp-testmodels, glmark2-data, gl-117-data, stormbaancoureur-data), each folder where
# it is installed, is damaged as buggy exporters and broken transfers damage files, KINDS saying which ways (a comma-separated list,
# all by default):
#   lengths  one chunk's length field set to twice, half, +65536 and 0, for every chunk (every
#            STRIDE-th chunk of a model's, where STRIDE is given);
#   bytes    CHANGES one-byte and CHANGES one-word changes at seeded places (100 each by default);
#   cuts     the model cut at CUTS lengths spread over its size (100 by default).
# Each damaged file is repaired with REPAIR, and the input and the copy are each read by assimp's
# `assimp info` and by lib3ds's `3dsdump -t` (within READ_TIMEOUT seconds, 5 by default: both read
# these small models in milliseconds, and lib3ds loops for ever on a chunk of length 0). A copy
# that is its input byte for byte is read as the input was; one that is the undamaged model byte
# for byte is never worse, whatever the reader's own processing finds in the model. A reader
# loads a file when it
# exits with status 0; its faces are those whose three corners exist and differ (lib3ds: each
# face's indices against its mesh's vertex count, so that the zeros lib3ds reads past a cut or
# the garbage past a wrong count are not faces, nor a face cut inside its corners; assimp, which
# takes a corner past the vertices to be the last vertex: its count less the faces kivrel-check,
# beside REPAIR, names past their vertices).
# A copy is worse when its reader loaded the input and refuses the copy or finds fewer faces in
# it, or when the reader crashed or hung on the copy and not on the input; better when it loads
# the copy and not the input, or finds more faces. Prints per reader: inputs loaded, copies
# loaded, copies worse, copies better, and the worse ones; fails when any copy is worse but for
# those salvage-known.txt (beside this script) names, faults of the repair not mended yet, which
# it says apart, and says when one of those is sound again. With
# RESULTS set, each file's line (name, repair status, and per reader the input's and the copy's
# state and faces) is kept there.
#
# assimp-utils, lib3ds-dev and the models' packages are test tools only; without the readers, or
# without any of the models' folders, the sweep is skipped (exit status 77), saying so.
set -euo pipefail
repair=$(realpath "$1")
dump=$(realpath "$2")
kinds=${3:-lengths,bytes,cuts}
jobs=${4:-4}
changes=${5:-100}
stride=${6:-1}
cuts=${7:-100}

missing=() models_dirs=() absent=()
command -v assimp >/dev/null || missing+=("assimp (assimp-utils)")
command -v 3dsdump >/dev/null || missing+=("3dsdump (lib3ds-dev)")
command -v python3 >/dev/null || missing+=("python3")
while read -r dir package; do
  if [ -d "$dir" ]; then models_dirs+=("$dir"); else absent+=("$dir ($package)"); fi
done < <(grep '^/' "$(dirname "$0")/real-models.txt")
((${#models_dirs[@]})) || missing+=("${absent[@]}")
if ((${#missing[@]})); then
  echo "salvage sweep skipped: not installed: ${missing[*]}"
  exit 77
fi
((${#absent[@]} == 0)) || echo "salvage sweep: not installed, going on without them: ${absent[*]}"
models=()
for dir in "${models_dirs[@]}"; do
  for model in "$dir"/*.3[dD][sS]; do [ ! -e "$model" ] || models+=("$model"); done
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in" "$work/out" "$work/models"

# The damaged files, from each model's chunks as kivrel-dump lists them.
for model in "${models[@]}"; do
  "$dump" --json-lines "$model" >"$work/$(basename "$model").jsonl" || true
done
python3 - "$work" "$kinds" "$changes" "$stride" "$cuts" "${models[@]}" <<'EOF'
import json, os, random, struct, sys
work, kinds, changes, stride, cuts = sys.argv[1], sys.argv[2].split(','), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
models = sys.argv[6:]
for model in models:
    base = os.path.basename(model)
    data = open(model, 'rb').read()
    open(f'{work}/models/{base}', 'wb').write(data)
    def write(tag, bytes_):
        open(f'{work}/in/{base}.{tag}.3ds', 'wb').write(bytes_)
    if 'lengths' in kinds:
        items = [json.loads(line) for line in open(f'{work}/{base}.jsonl')]
        for item in [item for item in items if item.get('kind') == 'chunk'][::stride]:
            at, size = item['offset'], item['size'] & 0xFFFFFFFF
            for name, length in (('twice', size * 2), ('half', size // 2), ('plus65536', size + 65536), ('zero', 0)):
                damaged = bytearray(data)
                struct.pack_into('<I', damaged, at + 2, length & 0xFFFFFFFF)
                write(f'len{at:x}-{name}', damaged)
    if 'bytes' in kinds:
        rng = random.Random(base)
        for n in range(changes):
            damaged = bytearray(data)
            at = rng.randrange(len(data))
            damaged[at] = rng.randrange(256)
            write(f'byte{n}-{at:x}', damaged)
        for n in range(changes):
            damaged = bytearray(data)
            at = rng.randrange(len(data) - 1)
            struct.pack_into('<H', damaged, at, rng.randrange(65536))
            write(f'word{n}-{at:x}', damaged)
    if 'cuts' in kinds:
        for n in range(cuts):
            write(f'cut{n}', data[:max(1, len(data) * n // cuts)])
EOF

# A reader on FILE: "STATUS FACES", STATUS one of ok, refused, crash, hang. WHOLE, where given, is
# how many faces of the face list of the object named MESH, the file's last, have their corners
# in FILE (a file cut inside it).
read_with() {
  local reader=$1 file=$2 whole=${3:--1} mesh=${4:-} status=0 out
  if [ "$reader" = assimp ]; then
    out=$(timeout "$READ_TIMEOUT" assimp info "$file" 2>&1) || status=$?
  else
    out=$(timeout "$READ_TIMEOUT" 3dsdump -t "$file" 2>&1) || status=$?
  fi
  local kind=ok
  if [ "$status" = 124 ]; then kind=hang
  elif [ "$status" -gt 128 ]; then kind=crash
  elif [ "$status" != 0 ]; then kind=refused
  fi
  local faces=0
  if [ "$kind" = ok ]; then
    if [ "$reader" = assimp ]; then
      faces=$(awk '/^Faces:/ { print $2; exit }' <<<"$out")
    else
      # A mesh's line gives its vertex count; its face lines follow its "facelist:" line.
      # Past a cut, lib3ds goes on reading the faces the list counts, out of whatever its last
      # read left: a face whose corners lie past the file's end is made up, and is not counted,
      # however its corners come out (a corner cut after its low byte may read as a vertex).
      # lib3ds lists its meshes by name, not in the file's order: the cut one is found by its name.
      faces=$(awk -v whole="$whole" -v mesh="$mesh" '
                   / vertices=[0-9]+ faces=/ { split($0, a, " vertices="); name = a[1]; sub(/^  /, "", name)
                                               split(a[2], b, " "); v = b[1] + 0; inlist = 0
                                               cut = whole >= 0 && name == mesh; next }
                   /^  facelist:/ { inlist = 1; at = 0; next }
                   inlist && $1 ~ /^[0-9]+$/ && $2 ~ /^[0-9]+$/ && $3 ~ /^[0-9]+$/ {
                     if ($1 < v && $2 < v && $3 < v && $1 != $2 && $2 != $3 && $1 != $3 && (!cut || at < whole)) n++
                     at++; next }
                   { inlist = 0 }
                   END { print n + 0 }' <<<"$out")
    fi
  fi
  echo "$kind ${faces:-0}"
}

# One damaged file: "NAME REPAIR-STATUS" then for each reader "IN FACES COPY FACES".
judge_one() {
  local file=$1 name copy status=0
  name=$(basename "$file" .3ds)
  copy="$work/out/$name.copy.3ds"
  "$repair" -o "$copy" "$file" 2>/dev/null || status=$?
  local line="$name $status"
  # A file cut inside a face list: how many of its faces have their three corners in the file,
  # from the bytes of the list that kivrel-dump says are there (a face is 8 bytes after the
  # list's 6-byte header and 2-byte count, its corners the first 6).
  local whole=-1 there mesh=
  if [[ $name == *.cut* ]]; then
    there=$("$dump" "$file" 2>/dev/null | sed -n 's/.*inside \[4120\] TRI_FACELIST at #[0-9A-F]*: \([0-9][0-9]*\) of its [0-9]* bytes are there.*/\1/p' | tail -1)
    if [ -n "$there" ]; then
      whole=$(( there < 14 ? 0 : (there - 14) / 8 + 1 ))
      # The list cut by the file's end is the last object's.
      mesh=$("$dump" "$file" 2>/dev/null | sed -n 's/.*\[4000\]:[0-9]* - EDIT_OBJECT - "\(.*\)"$/\1/p' | tail -1)
    fi
  fi
  # assimp takes a face's corner past its mesh's vertices to be the last vertex, with a warning,
  # and counts the face: such a face is not one whose corners exist, so the input's faces that
  # kivrel-check names past their vertices are not counted as assimp's.
  local pastVertices
  pastVertices=$("$check" "$file" 2>/dev/null | awk '/\[face-vertex\]$/ {
                   n++; if (match($0, /\(and [0-9]+ more face/)) n += substr($0, RSTART + 5, RLENGTH - 15) }
                   END { print n + 0 }')
  for reader in assimp lib3ds; do
    local input output
    input=$(read_with "$reader" "$file" "$whole" "$mesh")
    if [ "$reader" = assimp ] && [ "${input%% *}" = ok ] && [ "$pastVertices" -gt 0 ]; then
      local counted=$(( ${input#* } - pastVertices ))
      input="ok $(( counted < 0 ? 0 : counted ))"
    fi
    if [ ! -e "$copy" ]; then output="none 0"
    elif cmp -s "$file" "$copy"; then output=$input
    else
      output=$(read_with "$reader" "$copy")
      # The copy is the model the file was damaged from, byte for byte: what the reader makes of
      # the model itself is no loss (assimp's own processing finds 140 faces in gl-117.3ds, and
      # 152 in a copy whose material lost a chunk's id).
      if [ "${output%% *}" = ok ] && cmp -s "$copy" "$work/models/${name%.*}"; then output="model ${output#* }"; fi
    fi
    line+=" $input $output"
  done
  rm -f "$copy"
  echo "$line"
}
export -f judge_one read_with
READ_TIMEOUT=${READ_TIMEOUT:-5}
check=$(dirname "$repair")/kivrel-check
export repair dump check work READ_TIMEOUT

find "$work/in" -name '*.3ds' -print0 | xargs -0 -P "$jobs" -n 1 bash -c 'judge_one "$0"' >"$work/results"
[ -z "${RESULTS:-}" ] || cp "$work/results" "$RESULTS"

# The copies known to be worse, each for a fault of the repair that is not mended yet
# (salvage-known.txt beside this script: "NAME READER", a comment above each): said, not failed.
known=$(dirname "$0")/salvage-known.txt
awk -v kinds="$kinds" -v knownfile="$known" '
  FILENAME == knownfile { if ($0 !~ /^#/ && NF == 2) known[$1 " " $2] = 1; next }
  function judge(reader, inKind, inFaces, outKind, outFaces) {
    model = outKind == "model"
    if (model) outKind = "ok"
    files[reader]++
    if (inKind == "ok") inLoaded[reader]++
    if (outKind == "ok") outLoaded[reader]++
    worse = (inKind == "ok" && (outKind != "ok" || outFaces + 0 < inFaces + 0)) ||
            ((inKind == "ok" || inKind == "refused") && (outKind == "crash" || outKind == "hang"))
    if (model) worse = 0
    # A file the repair found nothing in to rescue, and wrote no copy of, where the reader found
    # no face either (lib3ds takes a cut root header for an empty scene), lost nothing.
    if (outKind == "none" && inKind == "ok" && inFaces + 0 == 0) worse = 0
    better = outKind == "ok" && (inKind != "ok" || outFaces + 0 > inFaces + 0)
    if (worse && ($1 " " reader) in known) { knownCount[reader]++; knownShown[reader] = knownShown[reader] "    " $1 ": input " inKind " " inFaces ", copy " outKind " " outFaces "\n"; worse = 0 }
    else if (!worse && ($1 " " reader) in known) gone = gone "    " $1 " (" reader ")\n"
    if (worse) { worseCount[reader]++; if (shown[reader]++ < 15) examples[reader] = examples[reader] "    " $1 ": input " inKind " " inFaces ", copy " outKind " " outFaces "\n" }
    if (better) betterCount[reader]++
  }
  { n++; judge("assimp", $3, $4, $5, $6); judge("lib3ds", $7, $8, $9, $10) }
  END {
    printf "damaged files (%s): %d\n", kinds, n
    bad = 0
    for (r in files) {
      printf "%s: inputs loaded %d, copies loaded %d, copies worse %d, copies better %d\n", r, inLoaded[r], outLoaded[r], worseCount[r], betterCount[r]
      if (worseCount[r] > 0) { printf "  worse, the first of them:\n%s", examples[r]; bad = 1 }
      if (knownCount[r] > 0) printf "  worse, known (salvage-known.txt), not failed: %d\n%s", knownCount[r], knownShown[r]
    }
    if (gone != "") printf "known to be worse in salvage-known.txt, and sound now (take them out):\n%s", gone
    exit bad
  }' "$known" "$work/results"

#!/usr/bin/env bash
# check-install.sh BUILD SOURCE VERSION WITH_WINDOW: installs the build into scratch DESTDIRs under
# the prefix /usr, each package's component alone and then everything, and checks that exactly
# the expected files are laid out, each in its package, with the right modes and contents, and
# that the installed kivrel-dump runs.
set -euo pipefail
build=$1
source=$2
version=$3
with_window=$4

fail() { echo "install: $*"; exit 1; }

appstream_id=invalid.kivrel.kivrel
dump_files=(
  usr/bin/kivrel-dump
  usr/share/man/man1/kivrel-dump.1.gz
  usr/share/bash-completion/completions/kivrel-dump
  usr/share/kivrel-dump/kivrel-dump.schema.json
  usr/share/kivrel-dump/kivrel-scene.schema.json
  usr/bin/kivrel-repair
  usr/share/man/man1/kivrel-repair.1.gz
  usr/share/bash-completion/completions/kivrel-repair
  usr/bin/kivrel-diff
  usr/share/man/man1/kivrel-diff.1.gz
  usr/share/bash-completion/completions/kivrel-diff
  usr/share/kivrel-dump/kivrel-diff.schema.json
  usr/share/kivrel-dump/kivrel-repair.schema.json
  usr/bin/kivrel-check
  usr/share/man/man1/kivrel-check.1.gz
  usr/share/bash-completion/completions/kivrel-check
  usr/share/kivrel-dump/kivrel-check.schema.json
  usr/share/doc/kivrel-dump/copyright
  usr/share/doc/kivrel-dump/changelog.gz
  usr/share/doc/kivrel-dump/README.md
)
sizes=(16 32 48 64 128 256)
window_files=()
if [ "$with_window" = 1 ]; then
  window_files=(
    usr/bin/kivrel
    usr/share/man/man1/kivrel.1.gz
    usr/share/applications/kivrel.desktop
    "usr/share/metainfo/$appstream_id.metainfo.xml"
    usr/share/icons/hicolor/scalable/apps/kivrel.svg
    usr/share/doc/kivrel/copyright
    usr/share/doc/kivrel/changelog.gz
    usr/share/doc/kivrel/README.md
  )
  for s in "${sizes[@]}"; do window_files+=("usr/share/icons/hicolor/${s}x${s}/apps/kivrel.png"); done
fi

# install ROOT [COMPONENT]: the install, of one component or of all, into ROOT.
install_into() {
  rm -rf "$1"
  DESTDIR="$1" cmake --install "$build" --prefix /usr ${2:+--component "$2"} >/dev/null
}

# expect_files ROOT WHAT FILE...: ROOT holds exactly the FILEs.
expect_files() {
  local root=$1 what=$2
  shift 2
  local actual wanted
  actual=$(cd "$root" && find . -mindepth 1 ! -type d | sed 's|^\./||' | sort)
  wanted=$(printf '%s\n' "$@" | sort)
  if [ "$actual" != "$wanted" ]; then
    diff <(echo "$wanted") <(echo "$actual") || true
    fail "the files laid out (+) for $what differ from those expected (-)"
  fi
}

# Each package's component alone gives its own files, and all of them together give both sets:
# a file in no component, or in the wrong one, shows here.
install_into "$build/install-check-dump" dump
expect_files "$build/install-check-dump" "kivrel-dump" "${dump_files[@]}"
if [ "$with_window" = 1 ]; then
  install_into "$build/install-check-window" window
  expect_files "$build/install-check-window" "kivrel" "${window_files[@]}"
fi
root="$build/install-check"
install_into "$root"
expected=("${dump_files[@]}" "${window_files[@]}")
expect_files "$root" "the whole install" "${expected[@]}"
cd "$root"

# Programs 0755, everything else 0644, every directory 0755.
for f in "${expected[@]}"; do
  mode=$(stat -c %a "$f")
  case $f in
    usr/bin/*) [ "$mode" = 755 ] || fail "$f has mode $mode, not 755" ;;
    *)         [ "$mode" = 644 ] || fail "$f has mode $mode, not 644" ;;
  esac
done
odd_dirs=$(find . -mindepth 1 -type d ! -perm 755)
[ -z "$odd_dirs" ] || fail "directories not 0755: $odd_dirs"

out=$(usr/bin/kivrel-dump --version)
[ "$out" = "kivrel-dump $version" ] || fail "installed kivrel-dump --version says '$out'"

# Compressed as gzip -9n does: the best compression, no file name, no time stamp.
for f in usr/share/man/man1/*.gz usr/share/doc/*/changelog.gz; do
  header=$(file -b "$f")
  [[ $header == "gzip compressed data, max compression, from Unix, original size"* ]] ||
    fail "$f is not compressed as gzip -9n: $header"
done

for page in usr/share/man/man1/*.1.gz; do
  grep -q "^\.TH .* \"Kivrel $version\"" < <(zcat "$page") || fail "$page does not carry version $version"
done

for doc in usr/share/doc/*/; do
  # The changelog's latest entry is this version.
  logged=$(zcat "$doc/changelog.gz" | dpkg-parsechangelog -l - -S Version)
  [ "$logged" = "$version" ] || fail "$doc/changelog.gz is at version $logged, not $version"

  # The copyright file is machine-readable and carries LICENSE's holder and text.
  copyright=$doc/copyright
  head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$copyright is not in the machine-readable format"
  holder=$(sed -n 's/^Copyright (c) //p' "$source/LICENSE")
  grep -qx "Copyright: $holder" "$copyright" || fail "$copyright does not name '$holder'"
  # The text is what follows the last "License: Expat", the stand-alone licence paragraph.
  licence=$(awk '/^License: Expat$/ { text = ""; next } { text = text $0 "\n" } END { printf "%s", text }' \
              "$copyright" | sed -e 's/^ //' -e 's/^\.$//')
  [ "$licence" = "$(sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE")" ] ||
    fail "the licence text of $copyright differs from LICENSE"

  cmp -s "$doc/README.md" "$source/README.md" || fail "$doc/README.md differs from the source's"
done

cmp -s usr/share/bash-completion/completions/kivrel-dump "$source/dist/kivrel-dump.bash" ||
  fail "the completion differs from the source's"
cmp -s usr/share/kivrel-dump/kivrel-dump.schema.json "$source/dist/kivrel-dump.schema.json" ||
  fail "the JSON Schema differs from the source's"
cmp -s usr/share/kivrel-dump/kivrel-scene.schema.json "$source/dist/kivrel-scene.schema.json" ||
  fail "the scene's JSON Schema differs from the source's"
cmp -s usr/share/kivrel-dump/kivrel-repair.schema.json "$source/dist/kivrel-repair.schema.json" ||
  fail "kivrel-repair's JSON Schema differs from the source's"
cmp -s usr/share/bash-completion/completions/kivrel-repair "$source/dist/kivrel-repair.bash" ||
  fail "kivrel-repair's completion differs from the source's"
cmp -s usr/share/bash-completion/completions/kivrel-check "$source/dist/kivrel-check.bash" ||
  fail "kivrel-check's completion differs from the source's"
out=$(usr/bin/kivrel-check --version)
[ "$out" = "kivrel-check $version" ] || fail "installed kivrel-check --version says '$out'"
out=$(usr/bin/kivrel-repair --version)
[ "$out" = "kivrel-repair $version" ] || fail "installed kivrel-repair --version says '$out'"

if [ "$with_window" = 1 ]; then
  cmp -s usr/share/applications/kivrel.desktop "$source/dist/kivrel.desktop" ||
    fail "kivrel.desktop differs from the source's"
  grep -qx 'Exec=kivrel %f' usr/share/applications/kivrel.desktop || fail "kivrel.desktop does not pass the file"
  grep -qx 'MimeType=image/x-3ds;' usr/share/applications/kivrel.desktop || fail "kivrel.desktop names no 3DS type"
  metainfo="usr/share/metainfo/$appstream_id.metainfo.xml"
  grep -q "<id>$appstream_id</id>" "$metainfo" || fail "$metainfo does not carry the id $appstream_id"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "$metainfo does not carry version $version"
  grep -q '<launchable type="desktop-id">kivrel.desktop</launchable>' "$metainfo" ||
    fail "$metainfo does not launch kivrel.desktop"
  grep -q '<mediatype>image/x-3ds</mediatype>' "$metainfo" || fail "$metainfo does not provide image/x-3ds"
  cmp -s usr/share/icons/hicolor/scalable/apps/kivrel.svg "$source/viewer/res/kivrel.svg" ||
    fail "kivrel.svg differs from the source's"
  for s in "${sizes[@]}"; do
    png="usr/share/icons/hicolor/${s}x${s}/apps/kivrel.png"
    file -b "$png" | grep -q "^PNG image data, $s x $s," || fail "$png is not a $s x $s PNG"
  done
fi
echo "install: ${#expected[@]} files laid out under $root"

#!/usr/bin/env bash
# check-install.sh BUILD SOURCE VERSION WITH_WINDOW: installs the build into a scratch DESTDIR
# under the prefix /usr and checks that exactly the expected files are laid out, with the right
# modes and contents, and that the installed kivrel-dump runs.
set -euo pipefail
build=$1
source=$2
version=$3
with_window=$4

root="$build/install-check"
rm -rf "$root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
cd "$root"

fail() { echo "install: $*"; exit 1; }

expected=(
  usr/bin/kivrel-dump
  usr/share/man/man1/kivrel-dump.1
  usr/share/doc/kivrel/LICENSE
  usr/share/doc/kivrel/README.md
)
sizes=(16 32 48 64 128 256)
if [ "$with_window" = 1 ]; then
  expected+=(
    usr/bin/kivrel
    usr/share/man/man1/kivrel.1
    usr/share/applications/kivrel.desktop
    usr/share/icons/hicolor/scalable/apps/kivrel.svg
  )
  for s in "${sizes[@]}"; do expected+=("usr/share/icons/hicolor/${s}x${s}/apps/kivrel.png"); done
fi

actual=$(find . -mindepth 1 ! -type d | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$actual" != "$wanted" ]; then
  diff <(echo "$wanted") <(echo "$actual") || true
  fail "the files laid out (+) differ from those expected (-)"
fi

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

for page in usr/share/man/man1/*.1; do
  grep -q "^\.TH .* \"Kivrel $version\"" "$page" || fail "$page does not carry version $version"
done

cmp -s usr/share/doc/kivrel/LICENSE "$source/LICENSE" || fail "LICENSE differs from the source's"

if [ "$with_window" = 1 ]; then
  cmp -s usr/share/applications/kivrel.desktop "$source/dist/kivrel.desktop" ||
    fail "kivrel.desktop differs from the source's"
  cmp -s usr/share/icons/hicolor/scalable/apps/kivrel.svg "$source/viewer/res/kivrel.svg" ||
    fail "kivrel.svg differs from the source's"
  for s in "${sizes[@]}"; do
    png="usr/share/icons/hicolor/${s}x${s}/apps/kivrel.png"
    file -b "$png" | grep -q "^PNG image data, $s x $s," || fail "$png is not a $s x $s PNG"
  done
fi
echo "install: ${#expected[@]} files laid out under $root"

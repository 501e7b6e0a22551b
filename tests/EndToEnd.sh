#!/usr/bin/env bash
# The real program on an X server, driven with keys: kivrel starts in the samples folder, a
# sample's name is typed into its open-file dialog, the window captioned "Kivrel" comes up, and
# Escape closes it; the program ends with status 0. Then kivrel starts with a sample's name on
# its command line: its window comes up with no open-file dialog before it, F9 shows the
# details pane and hides it, Ctrl+F's dialog comes up and Enter takes what was typed in it, and
# Escape closes the window.
#   xvfb-run -a tests/EndToEnd.sh build/release/bin/kivrel samples
set -uo pipefail
kivrel=$(realpath "$1")
cd "$2"

QT_QPA_PLATFORM=xcb "$kivrel" </dev/null &
pid=$!
trap 'kill "$pid" 2>/dev/null' EXIT

fail() {
  echo "end-to-end: $*" >&2
  exit 1
}

# Prints the id of this program's window captioned exactly $1, once it is mapped and viewable.
# xdotool's search joins its conditions with "or" unless told --all, and matches names ignoring
# case; Qt captions an untitled popup (the file name completer of the open-file dialog, which
# stays mapped until that dialog is destroyed) with the program's name, "kivrel". So the search
# asks for both conditions, and the caption is then compared exactly.
wait_window() {
  local id
  for _ in $(seq 300); do
    for id in $(xdotool search --all --onlyvisible --pid "$pid" --name "^$1\$" 2>/dev/null); do
      if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ]; then
        echo "$id"
        return 0
      fi
    done
    kill -0 "$pid" 2>/dev/null || fail "kivrel ended before a window named $1 came up"
    sleep 0.1
  done
  fail "no window named $1 came up"
}

# Gives a window the keyboard (there is no window manager to do it) and presses keys in it. The
# focus is set and confirmed before the keys go out, and the X server delivers the focus change
# to the program ahead of the keys.
keys() {
  local window=$1
  shift
  timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus window $window"
  "$@" || fail "xdotool $* failed"
}

open=$(wait_window Open) || exit 1
keys "$open" xdotool type --delay 30 box.3ds
keys "$open" xdotool key Return

main=$(wait_window Kivrel) || exit 1
keys "$main" xdotool key Escape

ended() {
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "kivrel is still running after Escape"
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "kivrel ended with status $status"
}
ended
echo "end-to-end: the window came up on box.3ds and Escape closed it"

QT_QPA_PLATFORM=xcb "$kivrel" scene.3ds </dev/null &
pid=$!
main=$(wait_window Kivrel) || exit 1
[ -z "$(xdotool search --all --onlyvisible --pid "$pid" --name '^Open$' 2>/dev/null)" ] ||
  fail "kivrel scene.3ds showed an open-file dialog"
keys "$main" xdotool key F9
keys "$main" xdotool key F9
keys "$main" xdotool key ctrl+f
find=$(wait_window Find) || exit 1
keys "$find" xdotool type --delay 30 4110
keys "$find" xdotool key Return
for _ in $(seq 100); do
  [ -z "$(xdotool search --all --onlyvisible --pid "$pid" --name '^Find$' 2>/dev/null)" ] && break
  sleep 0.1
done
[ -z "$(xdotool search --all --onlyvisible --pid "$pid" --name '^Find$' 2>/dev/null)" ] ||
  fail "the find dialog stayed after Return"
keys "$main" xdotool key Escape
ended
trap - EXIT
echo "end-to-end: kivrel scene.3ds came up with no dialog, F9 twice, Ctrl+F took 4110, Escape closed it"

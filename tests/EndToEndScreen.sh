#!/usr/bin/env bash
# What a user sees of the real program, read back as a user reads it: kivrel runs in a real window
# on an X server of its own, takes keys and the pointer from xdotool (XTEST), and the test reads
# the screen by OCR (ImageMagick's import, then tesseract) and the clipboard with xclip.
#   tests/EndToEndScreen.sh build/dev/bin/kivrel samples
# On scene.3ds: finding by offset, by name and by id (F3 on, Shift+F3 back, both past the ends)
# selects the chunk whose size and offset the status bar then shows and whose line Ctrl+C copies;
# a chunk's tip shows its values and its findings, at most 12 values and a line for the rest; F9
# shows the details pane beside the tree, in its share of the window's width before and after a
# resize, with the chunk's header, values, findings and bytes; Ctrl+C then copies the values too,
# and in the pane what is marked there; F9 hides it and gives the keyboard back to the tree. On
# damaged.3ds: a diagnostic line's tip says where its fault lies, the pane shows the bytes there,
# and Ctrl+C copies the line and where it lies.
# The text is drawn at twice its size (QT_SCALE_FACTOR) so that OCR reads it; the assertions are
# on whole tokens (ids, names, numbers), never on the layout of a line.
# Exit status 77 (skipped, saying why) where a tool is missing; `make deps` installs them all.
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: $0 KIVREL SAMPLES" >&2; exit 2; }

for tool in Xvfb xdotool import convert tesseract xclip; do
  if ! command -v "$tool" >/dev/null; then
    echo "end-to-end screen: skipped: $tool is missing (make deps installs it)"
    exit 77
  fi
done
if ! tesseract --list-langs 2>/dev/null | grep -qx eng; then
  echo "end-to-end screen: skipped: tesseract has no English data (tesseract-ocr-eng)"
  exit 77
fi

kivrel=$(realpath "$1")
cd "$2" || exit 2
work=$(mktemp -d "${TMPDIR:-/tmp}/kivrel-screen.XXXXXX")
pid=
xvfb=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
}
trap cleanup EXIT

# A failure leaves the work folder (the last screenshot, what OCR read of it, the program's
# standard error) and says where it is.
fail() {
  echo "end-to-end screen: $*" >&2
  echo "end-to-end screen: the last screenshot and the program's output are in $work" >&2
  exit 1
}

# How long each thing looked for may take to show: a screenshot and its OCR take about half a
# second here, and a machine that runs the whole suite on two cores may take several times that.
patience=20

# tesseract's threads would only contend with the other tests that ctest runs beside this one.
export OMP_THREAD_LIMIT=1

# An X server of its own on a display that it picks itself (free by then), with no window
# manager; it must not reset when its last client leaves, as xdotool's come and go.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
  grep -qx '[0-9][0-9]*' "$work/display" 2>/dev/null && break
  kill -0 "$xvfb" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  sleep 0.1
done
grep -qx '[0-9][0-9]*' "$work/display" || fail "Xvfb gave no display"
display=$(cat "$work/display")
export DISPLAY=":$display"
unset WAYLAND_DISPLAY XAUTHORITY QT_FONT_DPI QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_STYLE_OVERRIDE

# Starts kivrel on a file, its window large enough for the pane's hexadecimal rows.
start() {
  QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 "$kivrel" "$@" </dev/null 2>"$work/kivrel.log" &
  pid=$!
  main=$(wait_window Kivrel) || exit 1
  timeout 10 xdotool windowsize --sync "$main" 1560 960 || fail "cannot resize the window"
  timeout 10 xdotool windowmove --sync "$main" 20 20 || fail "cannot move the window"
  # The pointer rests off the window, so that no tip covers what is read.
  xdotool mousemove 1 1
}

# Prints the id of the program's window captioned exactly $1, once it is mapped and viewable
# (why both conditions and the exact comparison: EndToEnd.sh).
wait_window() {
  local id
  for _ in $(seq 200); do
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

# Gives the window the keyboard (no window manager does) and presses keys in it.
press() {
  local window=$1
  shift
  timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus window $window"
  xdotool key "$@" || fail "xdotool key $* failed"
}

# Reads the screen into $work/screen.txt: WHAT is the main window, its status bar (the bottom
# strip of the window), the details pane or the tip (a window of its own, shown while the pointer
# rests on a row). What cannot be taken (no tip shows yet) reads as nothing. Runs of spaces read
# as one, and typographic quotes, which OCR reads for straight ones now and then, as straight.
read_screen() {
  local window=$main crop=() psm=3 left
  case $1 in
    status) crop=(-gravity south -crop 100%x7%+0+0 +repage) ;;
    tip) window=$(xdotool search --all --onlyvisible --pid "$pid" --classname '^kivrel$' 2>/dev/null |
                    grep -vx "$main" | head -n 1) ;;
    dialog) window=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Find$' 2>/dev/null | head -n 1) ;;
  esac
  : >"$work/screen.txt"
  [ -n "$window" ] && import -window "$window" "${crop[@]}" "$work/screen.png" 2>/dev/null || return 0
  if [ "$1" = pane ]; then
    # The pane alone, read as one column (beside the tree, OCR takes a value's name and the value
    # for two columns): from where its rows of bytes start, each at its offset "#00000273".
    mv "$work/screen.png" "$work/window.png"
    left=$(tesseract "$work/window.png" - tsv 2>/dev/null |
             awk -F'\t' '$12 ~ /^#[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]$/ &&
                         (left == "" || $7 < left) { left = $7 } END { print left }')
    echo "$left" >"$work/pane-left"
    [ -n "$left" ] || return 0
    convert "$work/window.png" -crop "+$((left > 6 ? left - 6 : 0))+0" +repage "$work/screen.png" || return 0
    psm=4
  fi
  tesseract "$work/screen.png" - --psm "$psm" 2>/dev/null | sed 's/[“”]/"/g; s/  */ /g' >"$work/screen.txt"
}

# await_screen WHAT WHY TOKEN...: reads WHAT again until it shows every TOKEN, or fails after
# $patience seconds saying WHY it was expected and what OCR last read. A TOKEN that starts with
# ! is one that must not show.
await_screen() {
  local what=$1 why=$2 token wrong
  shift 2
  local deadline=$((SECONDS + patience))
  while :; do
    read_screen "$what"
    wrong=
    for token in "$@"; do
      if [[ $token == !* ]]; then
        grep -qF -- "${token#!}" "$work/screen.txt" && { wrong="it shows '${token#!}'"; break; }
      else
        grep -qF -- "$token" "$work/screen.txt" || { wrong="it lacks '$token'"; break; }
      fi
    done
    [ -z "$wrong" ] && return 0
    [ "$SECONDS" -ge "$deadline" ] && fail "$why: $wrong; OCR read:"$'\n'"$(cat "$work/screen.txt")"
    sleep 0.2
  done
}

# await_split WHY: the pane's text starts where the window's width puts the pane, whatever that
# width is now: the tree takes 2/5 of the client width less 15 pixels from 5 pixels in, the pane
# starts 5 pixels after it (pixels before the scaling, which doubles them), and its text a border
# and a margin further on, within 30 pixels of the scaled screen.
await_split() {
  # shellcheck disable=SC2034 # what getwindowgeometry --shell sets, kept local
  local deadline=$((SECONDS + patience)) X Y WIDTH HEIGHT SCREEN WINDOW edge left
  while :; do
    eval "$(xdotool getwindowgeometry --shell "$main")"
    edge=$((2 * (10 + (WIDTH / 2 - 15) * 2 / 5)))
    read_screen pane
    left=$(cat "$work/pane-left")
    [ -n "$left" ] && [ "$left" -ge "$edge" ] && [ "$left" -le $((edge + 30)) ] &&
      grep -qF "#00000273 00 46 3E 00 00 00" "$work/screen.txt" && return 0
    [ "$SECONDS" -ge "$deadline" ] &&
      fail "$1: the pane's text starts at ${left:-no place}, not within 30 pixels after $edge" \
           "(the window $WIDTH wide); OCR read:"$'\n'"$(cat "$work/screen.txt")"
    sleep 0.2
  done
}

# The status bar's size and offset of the selected chunk.
await_status() {
  await_screen status "$1" "Size: $2" "Offset: $3"
}

# Puts the pointer on the middle of the first word that the window shows and the extended regular
# expression $1 matches (a tree row's). A pattern, not the word itself: OCR can read the row's
# guide line beside a letter as one more (TRI_LFACELIST).
point_at() {
  # shellcheck disable=SC2034 # what getwindowgeometry --shell sets, kept local
  local deadline=$((SECONDS + patience)) X Y WIDTH HEIGHT SCREEN WINDOW at
  eval "$(xdotool getwindowgeometry --shell "$main")"
  while :; do
    import -window "$main" "$work/screen.png" || fail "cannot take a screenshot of the window"
    # tesseract's TSV: a word's box is in columns 7 to 10 (left, top, width, height), its text in 12.
    at=$(tesseract "$work/screen.png" - tsv 2>/dev/null |
           awk -F'\t' -v word="$1" '$12 ~ word { print $7 + int($9 / 2), $8 + int($10 / 2); exit }')
    [ -n "$at" ] && break
    [ "$SECONDS" -ge "$deadline" ] && fail "the window shows no word that $1 matches"
    sleep 0.2
  done
  xdotool mousemove $((X + ${at% *})) $((Y + ${at#* }))
}

# await_clipboard WHY TEXT: the clipboard holds exactly TEXT within $patience seconds. Each TEXT
# awaited differs from the one before it, so that what an earlier copy left cannot pass.
await_clipboard() {
  local why=$1
  printf '%s' "$2" >"$work/wanted.txt"
  local deadline=$((SECONDS + patience))
  while :; do
    timeout 5 xclip -o -selection clipboard -t UTF8_STRING >"$work/clipboard.txt" 2>/dev/null
    cmp -s "$work/wanted.txt" "$work/clipboard.txt" && return 0
    [ "$SECONDS" -ge "$deadline" ] &&
      fail "$why: the clipboard holds"$'\n'"$(cat "$work/clipboard.txt")"$'\n'"not"$'\n'"$2"
    sleep 0.1
  done
}

# await_clipboard_lines WHY LINE...: the clipboard holds each LINE as a whole line of its text,
# and (LINE starting with !) not the others, within $patience seconds.
await_clipboard_lines() {
  local why=$1 line wrong
  shift
  local deadline=$((SECONDS + patience))
  while :; do
    timeout 5 xclip -o -selection clipboard -t UTF8_STRING >"$work/clipboard.txt" 2>/dev/null
    wrong=
    for line in "$@"; do
      if [[ $line == !* ]]; then
        grep -qxF -- "${line#!}" "$work/clipboard.txt" && { wrong="it holds the line '${line#!}'"; break; }
      else
        grep -qxF -- "$line" "$work/clipboard.txt" || { wrong="it lacks the line '$line'"; break; }
      fi
    done
    [ -z "$wrong" ] && return 0
    [ "$SECONDS" -ge "$deadline" ] && fail "$why: $wrong; the clipboard holds"$'\n'"$(cat "$work/clipboard.txt")"
    sleep 0.1
  done
}

# find_chunk QUERY: Ctrl+F, QUERY typed over what the box holds (it comes selected), Enter.
find_chunk() {
  press "$main" ctrl+f
  local dialog
  dialog=$(wait_window Find) || exit 1
  timeout 10 xdotool windowfocus --sync "$dialog" || fail "cannot focus the find dialog"
  xdotool type --delay 20 "$1" || fail "xdotool type $1 failed"
  xdotool key Return
  for _ in $(seq 100); do
    if [ -z "$(xdotool search --all --onlyvisible --pid "$pid" --name '^Find$' 2>/dev/null)" ]; then
      # With the dialog gone the X server gives the keyboard to no window, where a window manager
      # would give it back to the main window; a window without it shows no tips.
      timeout 10 xdotool windowfocus --sync "$main" || fail "cannot focus window $main"
      return 0
    fi
    sleep 0.1
  done
  fail "the find dialog stayed after Return on $1"
}

# Escape ends the program, with status 0.
close() {
  press "$main" Escape
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "kivrel is still running after Escape"
  local status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "kivrel ended with status $status: $(cat "$work/kivrel.log")"
}

start scene.3ds
await_screen status "the file's name in the status bar" "scene.3ds"

# The find dialog's prompt shows whole, its last example too; Escape lets it be.
press "$main" ctrl+f
wait_window Find >/dev/null || exit 1
await_screen dialog "the find dialog's prompt" "TRI_SMOOTH" "(#1A2B):"
xdotool key Escape
timeout 10 xdotool windowfocus --sync "$main" || fail "cannot focus window $main"

# By offset: the light inside the lamp's object, which the find opens.
find_chunk '#273'
await_status "find #273" 62 '#273'
press "$main" ctrl+c
await_clipboard "Ctrl+C on the light" "[4600]:56 - LIGHT"

# Its tip: the values as kivrel-dump prints them, then the check's finding at the chunk. The
# pointer goes to the row once the selection has moved up off it: OCR reads a selected row's
# light text on the highlight only now and then.
press "$main" Up
await_status "Up to the lamp's object" 73 '#268'
point_at "^LIGHT$"
await_screen tip "the light's tip" "payload: light" "position: (10, -10, 20)" \
  '#273: error: light "Lamp" has no light node in the keyframer [node-missing]'
xdotool mousemove 1 1

# By name: the face list; its tip holds 12 of its 14 value lines and says how many more.
find_chunk TRI_FACELIST
await_status "find TRI_FACELIST" 196 '#16E'
press "$main" ctrl+c
await_clipboard "Ctrl+C on the face list" "[4120]:190 - TRI_FACELIST"
press "$main" Up
await_status "Up to the mapping coordinates" 72 '#126'
point_at "FACELIST$"
await_screen tip "the face list's tip" "payload: faces" "count: 12" "[0] a=0 b=2 c=3" "[9] a=0 b=6 c=2" \
  "2 more values (kivrel-dump --values=all)" '![10] a=1'
xdotool mousemove 1 1

# By id, on from the face list: the next object is the lamp, then the camera, then past the last
# one the first, the box; Shift+F3 goes back past the first to the camera.
find_chunk 0x4000
await_status "find 0x4000 after the face list" 73 '#268'
press "$main" ctrl+c
await_clipboard "Ctrl+C on the lamp's object" '[4000]:67 - EDIT_OBJECT - "Lamp"'
press "$main" F3
await_status "F3 to the camera's object" 53 '#2B1'
press "$main" F3
await_status "F3 past the last object to the first" 442 '#AE'
press "$main" shift+F3
await_status "Shift+F3 back past the first object" 53 '#2B1'

# By offset inside the keyframer, which starts closed: the find opens it.
find_chunk '#2EC'
await_status "find #2EC" 14 '#2EC'
await_screen window "the keyframer opened to its frames" "KEY_FRAMER" "KEY_FRAMES"

# The details pane on the light: its header, values, findings and bytes, the header's 6 bytes a
# row of their own (the id 4600 and the length 62 in file order).
find_chunk '#273'
await_status "find #273 again" 62 '#273'
press "$main" F9
await_screen pane "the pane on the light" "[4600] LIGHT" "length 62 (a 6-byte header, a body of 56), at #273" \
  "values:" "payload: light" "position: (10, -10, 20)" "findings:" '#273: error: light "Lamp"' "bytes:" \
  "#00000273 00 46 3E 00 00 00" "#00000279 00 00 20 41 00 00 20 C1"
await_split "the pane beside the tree"
# A narrower window: both keep their shares.
timeout 10 xdotool windowsize --sync "$main" 1200 960 || fail "cannot resize the window"
await_split "the pane beside the tree after a resize"
press "$main" ctrl+c
await_clipboard "Ctrl+C with the pane shown" $'[4600]:56 - LIGHT\npayload: light\nposition: (10, -10, 20)'
# In the pane, Ctrl+C copies what is marked there, not the tree's line: Tab goes to it, Ctrl+A
# marks all of it.
press "$main" Tab ctrl+a ctrl+c
await_clipboard_lines "Ctrl+C on all of the pane marked" "[4600] LIGHT" \
  "length 62 (a 6-byte header, a body of 56), at #273" "position: (10, -10, 20)" \
  "#00000273  00 46 3E 00 00 00                                 .F>..." \
  "#00000279  00 00 20 41 00 00 20 C1  00 00 A0 41 10 00 12 00  .. A.. ....A...." '![4600]:56 - LIGHT'
# The keyboard marks text in the pane too: its first line, from its start to its end.
press "$main" ctrl+Home shift+End ctrl+c
await_clipboard "Ctrl+C on the pane's first line marked with Shift+End" "[4600] LIGHT"
# F9 hides the pane and gives the keyboard back to the tree.
press "$main" F9
await_screen window "the pane hidden again" "KEY_FRAMES" '!bytes:' '!#00000273'
press "$main" ctrl+c
await_clipboard "Ctrl+C with the pane hidden" "[4600]:56 - LIGHT"
close
echo "end-to-end screen: scene.3ds: finds, tips, the pane and Ctrl+C read back from the screen"

# A diagnostic line: the texture map whose length runs past its material. Its tip and the pane
# show where its fault lies, the pane the bytes there too; the status bar keeps the chunk before it.
start damaged.3ds
find_chunk '#80'
await_status "find #80 in the damaged file" 8 '#80'
# Its tip, as a diagnostic's always was: where the fault lies and why.
point_at "^bound!$"
await_screen tip "the diagnostic's tip" "#88: length 78 exceeds the 38 bytes left in its parent"
xdotool mousemove 1 1
press "$main" F9 Down
await_screen pane "the pane on the diagnostic" "out of bound!" "#88: length 78 exceeds the 38 bytes left" \
  "bytes where the fault lies:" \
  "#00000088 00 A2 4E 00 00 00"
await_status "a diagnostic leaves the status bar" 8 '#80'
press "$main" ctrl+c
# Ctrl+C with the pane: the line, then where its fault lies and why.
await_clipboard "Ctrl+C on the diagnostic with the pane shown" \
  $'#[a200]: out of bound!\n#88: length 78 exceeds the 38 bytes left in its parent'
close
echo "end-to-end screen: damaged.3ds: the pane shows the bytes of a fault"
rm -rf "$work"

#!/usr/bin/env bash
# The real window under limits, driven with real keys (XTEST): kivrel opens FILE from its
# open-file dialog, and its window must answer Escape with status 0, RUNS times under each LIMIT.
#   xvfb-run -a -s "-ac -screen 0 1280x1024x24 -noreset" tests/WindowLimits.sh KIVREL FILE RUNS LIMIT...
# A LIMIT is `memory=KB` (ulimit -v) or `threads` (ulimit -u at the user's count of processes and
# threads, plus what the window needs: itself, the paint thread, the display connection's event
# reader, the session bus, the file dialog's folder reader). Root is not held to ulimit -u, so
# as root the program runs as nobody (the X server must then accept it: -ac).
# FILE a path the program's user can read; `generate:COUNT:PATH` writes a file of COUNT empty
# chunks under one root there first (6 bytes each), unless one of that size is there.
set -uo pipefail
[ $# -ge 4 ] || { echo "usage: $0 KIVREL FILE RUNS LIMIT..." >&2; exit 2; }
kivrel=$(realpath "$1")
file=$2
runs=$3
shift 3

fail() {
  echo "window-limits: $*" >&2
  exit 1
}

if [[ $file == generate:* ]]; then
  IFS=: read -r _ count file <<<"$file"
  size=$((6 + 6 * count))
  if [ "$(stat -c %s "$file" 2>/dev/null)" != "$size" ]; then
    mkdir -p "$(dirname "$file")"
    perl -e '($n, $path) = @ARGV; open(F, ">", $path) or die "$path: $!";
             print F pack("vV", 0x4d4d, 6 + 6 * $n); $block = pack("vV", 0x10, 6) x 4096;
             for ($done = 0; $done < $n; $done += 4096) {
               print F ($n - $done < 4096 ? substr($block, 0, 6 * ($n - $done)) : $block); }
             close F or die "$path: $!"' "$count" "$file" || fail "cannot write $file"
  fi
fi
file=$(realpath "$file")

as=()
user=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  user=nobody
  # The checkout may lie in a folder that nobody cannot enter (a clone in a private temporary
  # folder): the program and the file then go where it can.
  if ! "${as[@]}" test -x "$kivrel" -a -r "$file"; then
    shared=$(mktemp -d)
    chmod 755 "$shared"
    trap 'rm -rf "$shared"' EXIT
    cp "$kivrel" "$shared/kivrel"
    "${as[@]}" test -r "$file" || { cp "$file" "$shared/" && chmod 644 "$shared/$(basename "$file")"; file=$shared/$(basename "$file"); }
    kivrel=$shared/kivrel
  fi
fi
needed=5

pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null' EXIT

# Prints the id of the program's window captioned exactly $1, once it is mapped and viewable
# (see EndToEnd.sh for why both conditions and the exact comparison).
wait_window() {
  local id
  for _ in $(seq 600); do
    for id in $(xdotool search --all --onlyvisible --pid "$pid" --name "^$1\$" 2>/dev/null); do
      if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ]; then
        echo "$id"
        return 0
      fi
    done
    kill -0 "$pid" 2>/dev/null || { echo "kivrel ended before a window named $1 came up"; return 1; }
    sleep 0.1
  done
  echo "no window named $1 came up"
  return 1
}

# The focus first, confirmed, then the keys from the keyboard as the X server has it: xdotool
# without --window, which sends through XTEST.
keys() {
  timeout 10 xdotool windowfocus --sync "$1" || return 1
  shift
  timeout 20 xdotool "$@"
}

# One run under one limit; prints what went wrong, if anything.
run_once() {
  local limit=$1 ulimit_args
  case $limit in
    memory=*) ulimit_args="-v ${limit#memory=}" ;;
    threads) ulimit_args="-u $(($(ps -L -u "$user" --no-headers | wc -l) + needed))" ;;
    *) echo "unknown limit $limit"; return 1 ;;
  esac
  "${as[@]}" bash -c "ulimit $ulimit_args && cd / && QT_QPA_PLATFORM=xcb exec \"\$0\"" "$kivrel" \
    </dev/null >"$log" 2>&1 &
  pid=$!
  local open main
  open=$(wait_window Open) || { echo "$open"; return 1; }
  keys "$open" type --delay 5 "$file" || { echo "cannot type into the open-file dialog"; return 1; }
  keys "$open" key Return || { echo "cannot press Return"; return 1; }
  main=$(wait_window Kivrel) || { echo "$main"; return 1; }
  keys "$main" key Escape || { echo "cannot press Escape"; return 1; }
  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "still running 30 s after Escape"
    return 1
  fi
  local status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || { echo "ended with status $status"; return 1; }
}

log=$(mktemp)
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -f "$log"; [ -n "${shared:-}" ] && rm -rf "$shared"' EXIT
failed=0
for limit in "$@"; do
  good=0
  for run in $(seq "$runs"); do
    if why=$(run_once "$limit"); then
      good=$((good + 1))
    else
      echo "window-limits: $limit, run $run: $why; it said:" >&2
      sed 's/^/  /' "$log" >&2
      [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
      pid=
      failed=1
    fi
  done
  echo "window-limits: $limit: Escape closed the window in $good of $runs runs"
done
exit "$failed"

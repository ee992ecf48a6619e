#!/usr/bin/env bash
# The app on a real X server (Xvfb) where no clipboard manager runs:
# - a clipboard whose owner never answers is left alone: nothing is written,
#   and the owner keeps it;
# - after Exit a repair of a megabyte can still be pasted, whole:
#   the app hands its text to a background keeper, which serves it until
#   another program takes the clipboard, and then ends.
#   x11_clipboard_test.sh PATH/TO/morwick PATH/TO/silent_owner PATH/TO/morwick-fix
set -euo pipefail
app=$(realpath "$1")
silent_owner=$(realpath "$2")
filter=$(realpath "$3")
for tool in Xvfb xclip xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
owner_pid=""
cleanup() {
  for pid in $app_pid $owner_pid $(keepers); do kill "$pid" 2>/dev/null || true; done
  # Whatever still serves a selection on this display ends with it.
  if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The keepers this test's app started: they run this very program.
keepers() { ps -eo pid=,args= | awk -v want="$app --keep-clipboard" 'substr($0, index($0, $2)) == want { print $1 }'; }

# Polls a command until it succeeds, for at most $1 seconds.
wait_for() {
  local limit=$(($1 * 10))
  shift
  for ((i = 0; i < limit; i++)); do "$@" && return 0; sleep 0.1; done
  return 1
}
clipboard_is() { [[ "$(xclip -o -selection clipboard 2>/dev/null)" == "$1" ]]; }
gone() { ! kill -0 "$1" 2>/dev/null; }
fail() { echo "FAIL: $*"; [[ -s "$work/app.log" ]] && cat "$work/app.log"; exit 1; }

# Starts the app and waits for its window.
start_app() {
  "$app" >"$work/app.log" 2>&1 &
  app_pid=$!
  window=$(timeout 30 xdotool search --sync --name '^Morwick v2\.1$' | head -n1)
  [[ -n "$window" ]] || fail "the app did not open its window"
}
# Alt+X, and the app must end well.
exit_app() {
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers alt+x
  wait_for 30 gone "$app_pid" || fail "Alt+X did not end the app"
  local status=0
  wait "$app_pid" || status=$?
  app_pid=""
  [[ $status -eq 0 ]] || fail "the app ended with status $status"
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
# Under the sanitizers: Qt's session bus connection keeps a block that
# libdbus never frees; that is not ours to report.
printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

echo "-- an owner that never answers keeps the clipboard"
"$silent_owner" >"$work/owner.out" &
owner_pid=$!
wait_for 10 grep -q owning "$work/owner.out" || fail "the silent owner did not take the clipboard"
start_app
# Qt waits some seconds for an answer before it gives up on the read.
sleep 8
exit_app
gone "$owner_pid" && fail "the app took the clipboard from its owner"
[[ -z "$(keepers)" ]] || fail "a keeper runs although the app wrote nothing"
kill "$owner_pid"
owner_pid=""

echo "-- the repair outlives the app"
# A repair of a megabyte, so that it travels in pieces (X11's INCR).
{
  printf "N'SELECT a FROM t WHERE a IN (@P1"
  for ((i = 1; i < 4000; i++)); do printf ',@P1'; done
  printf ")',"
  head -c 250 /dev/zero | tr '\0' 9
} >"$work/capture"
# The filter writes what the app leaves on the clipboard, byte for byte.
"$filter" <"$work/capture" >"$work/repaired"
clipboard_holds() { xclip -o -selection clipboard >"$work/clipboard" 2>/dev/null && cmp -s "$work/clipboard" "$1"; }
# xclip serves the capture from the background until the app takes over.
xclip -selection clipboard <"$work/capture" >/dev/null 2>&1
start_app
wait_for 30 clipboard_holds "$work/repaired" || fail "the app did not repair the clipboard"
exit_app
clipboard_holds "$work/repaired" || fail "after exit the clipboard holds $(wc -c <"$work/clipboard") other bytes"
keeper=$(keepers)
[[ -n "$keeper" ]] || fail "no keeper runs"

printf 'copied later' | xclip -selection clipboard >/dev/null 2>&1
wait_for 10 gone "$keeper" || fail "the keeper still runs after another program took the clipboard"
clipboard_is 'copied later' || fail "the later copy is not on the clipboard"
echo "PASS"

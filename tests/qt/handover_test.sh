#!/usr/bin/env bash
# After Exit the repair can still be pasted, on an X server where no
# clipboard manager runs: the app hands its text to a background keeper,
# which serves it until another program takes the clipboard, and then ends.
#   handover_test.sh PATH/TO/morwick
set -euo pipefail
app=$(realpath "$1")
for tool in Xvfb xclip xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  if [[ -n "$app_pid" ]]; then kill "$app_pid" 2>/dev/null || true; fi
  for pid in $(keepers); do kill "$pid" 2>/dev/null || true; done
  # Whatever still serves a selection on this display ends with it.
  if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The keepers this test's app started: they run this very program.
keepers() { ps -eo pid=,args= | awk -v want="$app --keep-clipboard" 'substr($0, index($0, $2)) == want { print $1 }'; }

# Polls a command until it succeeds, for at most $1 seconds.
wait_for() {
  local limit=$(( $1 * 10 )); shift
  for ((i = 0; i < limit; i++)); do "$@" && return 0; sleep 0.1; done
  return 1
}
clipboard_is() { [[ "$(xclip -o -selection clipboard 2>/dev/null)" == "$1" ]]; }
gone() { ! kill -0 "$1" 2>/dev/null; }

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
wait_for 10 test -s "$work/display" || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

capture="exec sp_executesql N'SELECT a FROM t WHERE id = @P1',N'@P1 int',5"
repaired=$'SELECT a\nFROM t\nWHERE id = 5'

# xclip serves the capture from the background until the app takes over.
printf '%s' "$capture" | xclip -selection clipboard >/dev/null 2>&1
"$app" >"$work/app.log" 2>&1 &
app_pid=$!
wait_for 30 clipboard_is "$repaired" || { echo "FAIL: the app did not repair the clipboard"; cat "$work/app.log"; exit 1; }

window=$(xdotool search --sync --name '^Morwick v2\.1$' | head -n1)
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers alt+x
wait_for 30 gone "$app_pid" || { echo "FAIL: Alt+X did not end the app"; exit 1; }
status=0
wait "$app_pid" || status=$?
app_pid=""
[[ $status -eq 0 ]] || { echo "FAIL: the app ended with status $status"; cat "$work/app.log"; exit 1; }

clipboard_is "$repaired" || { echo "FAIL: after exit the clipboard holds '$(xclip -o -selection clipboard 2>&1)'"; exit 1; }
keeper=$(keepers)
[[ -n "$keeper" ]] || { echo "FAIL: no keeper runs"; exit 1; }

printf 'copied later' | xclip -selection clipboard >/dev/null 2>&1
wait_for 10 gone "$keeper" || { echo "FAIL: the keeper still runs after another program took the clipboard"; exit 1; }
clipboard_is 'copied later' || { echo "FAIL: the later copy is not on the clipboard"; exit 1; }
echo "PASS: the repair outlived the app and its keeper stepped aside"

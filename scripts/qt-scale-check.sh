#!/usr/bin/env bash
# The Qt app at a device pixel ratio of 2, as on a high-DPI screen: opened
# with QT_SCALE_FACTOR=1 and =2 on a private X server, its window must be
# exactly twice as wide and high the second time, the same layout drawn
# with twice the pixels.
#
#   scripts/qt-scale-check.sh [--screenshot FILE]   FILE: a PNG of the window at ratio 2
#
# Uses the release build in build/pkg-release (scripts/package.sh makes it;
# built here when it is missing).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

screenshot=""
while (($#)); do
  case "$1" in
    --screenshot)
      [[ $# -ge 2 ]] || { echo "--screenshot needs a file name" >&2; exit 64; }
      screenshot=$(realpath -m "$2"); shift 2 ;;
    -h|--help) sed -n '2,10p' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 64 ;;
  esac
done

packages=(cmake ninja-build g++ qt6-base-dev libgl-dev qt6-qpa-plugins fonts-dejavu-core
          xvfb xauth x11-utils xdotool xclip imagemagick)
scripts/ensure-packages.sh "${packages[@]}"

app="$root/build/pkg-release/app/qt/morwick"
if [[ ! -x "$app" ]]; then
  cmake -S . -B build/pkg-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORWICK_BUILD_TESTS=OFF >/dev/null
  cmake --build build/pkg-release --target morwick
fi

xvfb_pid=""
app_pid=""
cleanup() {
  if [[ -n "$app_pid" ]]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
  if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -f "${display_file:-}"
}
trap cleanup EXIT

display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s "$display_file" ]] && break
  sleep 0.1
done
[[ -s "$display_file" ]] || { echo "Xvfb did not report a display" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$display_file")"
export QT_QPA_PLATFORM=xcb

capture="exec p @h output,N'@P1 int,@P2 nvarchar(20)',N'SELECT a.id, a.name FROM customer a WHERE a.id = @P1 AND a.name = @P2 ORDER BY a.name',5,N'O''Brien'"

# Starts the app at FACTOR; sets window, width and height.
open_at() {
  local factor=$1
  window=""
  printf '%s' "$capture" | xclip -selection clipboard
  QT_SCALE_FACTOR=$factor "$app" >/dev/null 2>&1 &
  app_pid=$!
  for _ in $(seq 150); do
    window=$(xdotool search --name '^Morwick v2\.1$' 2>/dev/null | head -n1) || true
    [[ -n "$window" ]] && break
    sleep 0.1
  done
  [[ -n "$window" ]] || { echo "the window did not open at QT_SCALE_FACTOR=$factor" >&2; exit 1; }
  sleep 1  # the first repair and its painting
  eval "$(xdotool getwindowgeometry --shell "$window")"
  width=$WIDTH
  height=$HEIGHT
}

close_app() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

open_at 1
width1=$width height1=$height
close_app
open_at 2
width2=$width height2=$height
echo "window at ratio 1: ${width1}x${height1}, at ratio 2: ${width2}x${height2}"
if [[ -n "$screenshot" ]]; then
  mkdir -p "$(dirname "$screenshot")"
  import -window "$window" "$screenshot"
  echo "screenshot: $screenshot"
fi
close_app

if ((width2 != 2 * width1 || height2 != 2 * height1)); then
  echo "FAIL: at a device pixel ratio of 2 the window is not twice its size" >&2
  exit 1
fi
echo "ok: the window doubles at a device pixel ratio of 2"

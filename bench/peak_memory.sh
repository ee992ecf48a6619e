#!/usr/bin/env bash
# Peak resident memory of the filter on each benchmark shape, as a multiple
# of the input's size.
#   bench/peak_memory.sh build/release/cli/morwick-fix [BYTES]
set -euo pipefail
filter=${1:?usage: peak_memory.sh FILTER [BYTES]}
size=${2:-10485760}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-20s %10s %10s %6s %8s\n' shape bytes peak_kb ratio seconds
for shape in in-list plain-call-in-list wide-select named-documents; do
  "$here/make_capture.py" "$shape" "$size" > "$work/in"
  bytes=$(stat -c %s "$work/in")
  /usr/bin/time -f '%M %e' -o "$work/time" "$filter" < "$work/in" > /dev/null || true
  read -r peak seconds < "$work/time"
  awk -v s="$shape" -v b="$bytes" -v p="$peak" -v t="$seconds" \
    'BEGIN { printf "%-20s %10d %10d %6.1f %8s\n", s, b, p, p * 1024 / b, t }'
done

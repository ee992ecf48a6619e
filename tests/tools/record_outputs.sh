#!/usr/bin/env bash
# Records what the filter gives for every stored input (test data, the
# filter's own cases, fuzz regressions and any folders named), or checks a
# build against such a record: standard output, standard error with
# --trace, and the exit status, byte for byte. A change that must not alter
# behaviour records before and compares after.
#
#   tests/tools/record_outputs.sh record  FILTER RECORD_DIR [INPUT_DIR...]
#   tests/tools/record_outputs.sh compare FILTER RECORD_DIR [INPUT_DIR...]
#
# compare exits 1 and lists the differing inputs when anything differs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
mode=${1:?record or compare}
filter=${2:?the filter to run}
record=${3:?the record folder}
shift 3

case "$mode" in
  record) out=$record ;;
  compare) out=$(mktemp -d) ;;
  *) echo "usage: $0 record|compare FILTER RECORD_DIR [INPUT_DIR...]" >&2; exit 64 ;;
esac
rm -rf "$out"
mkdir -p "$out"

inputs=()
while IFS= read -r -d '' f; do inputs+=("$f"); done < <(
  find "$root/tests/data" "$root/tests/cli/cases" "$root/tests/fuzz/regressions" "$@" -type f \
    ! -name '*.out' ! -name '*.err' ! -name '*.rc' ! -name '*.code' ! -name '*.want' ! -name '*.args' \
    ! -name '*.md' ! -name '*.err-prefix' -print0 | sort -z)

for f in "${inputs[@]}"; do
  # One flat name per input: its path below the root (or its folder's name
  # for a folder outside it), with / turned into __.
  rel=${f#"$root"/}
  [[ "$rel" == "$f" ]] && rel=$(basename "$(dirname "$f")")/$(basename "$f")
  name=${rel//\//__}
  rc=0
  "$filter" --trace "$f" >"$out/$name.stdout" 2>"$out/$name.stderr" </dev/null || rc=$?
  echo "$rc" >"$out/$name.rc"
done
echo "${#inputs[@]} inputs"

if [[ "$mode" == compare ]]; then
  status=0
  diff -rq "$record" "$out" || status=1
  if ((status == 0)); then echo "identical to $record"; fi
  rm -rf "$out"
  exit "$status"
fi

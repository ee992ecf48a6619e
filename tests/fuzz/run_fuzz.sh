#!/usr/bin/env bash
# Builds the libFuzzer target of whole repairs with Clang and runs it for a
# bounded time from a seed corpus of the captures in tests/data. Fails on any
# broken invariant, crash, sanitizer report or hang, and when the run made
# fewer than MIN_RUNS executions.
#   tests/fuzz/run_fuzz.sh [BUILD_DIR] [SECONDS] [MIN_RUNS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build/fuzz}
seconds=${2:-120}
min_runs=${3:-100000}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DMORWICK_SANITIZE=ON -DMORWICK_BUILD_FUZZ=ON -DMORWICK_BUILD_QT=OFF >/dev/null
cmake --build "$build" --target morwick_repair_fuzz -j "$(nproc)"

# The fuzzer writes what it learns into the first directory; the seeds are
# copied in so the test data stays as it is.
corpus=$build/fuzz-corpus
findings=$build/fuzz-findings
mkdir -p "$corpus" "$findings"
# Named after their folder too, since two folders may use the same name.
while IFS= read -r -d '' seed; do
  cp -f "$seed" "$corpus/$(basename "$(dirname "$seed")")-$(basename "$seed")"
done < <(find "$root/tests/data" "$root/tests/fuzz/regressions" -type f \
  \( -name '*.in' -o -name '*.log' -o -path '*/regressions/*' \) ! -name '*.md' -print0)

log=$build/fuzz.log
: >"$log"
# Runs the fuzzer on the corpus with the given options; fails on a finding.
fuzz() {
  local status=0
  # -timeout: a repair that has not ended after 10 s counts as a hang.
  # -max_len: inputs well past the 15000 characters the buffers once held.
  "$build/tests/fuzz/morwick_repair_fuzz" "$corpus" -dict="$root/tests/fuzz/repair.dict" \
    -timeout=10 -max_len=32768 -artifact_prefix="$findings/" -print_final_stats=1 "$@" >>"$log" 2>&1 || status=$?
  if ((status != 0)); then
    tail -n 60 "$log"
    echo "fuzzing found a fault; the input is in $findings/ (keep it in tests/fuzz/regressions/ once mended)" >&2
    exit 1
  fi
}
runs_done() { sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | awk '{n += $1} END {print n + 0}'; }

fuzz -max_total_time="$seconds"
# A busy machine may make fewer runs in that time: go on, bounded, until
# there are enough.
if (($(runs_done) < min_runs)); then
  fuzz -runs=$((min_runs - $(runs_done))) -max_total_time=$((seconds * 2))
fi
grep -E '^(#[0-9]+.*(INITED|DONE)|Done [0-9]+ runs|stat::)' "$log"
runs=$(runs_done)
echo "fuzzing: $runs runs, no finding"
if ((runs < min_runs)); then
  echo "fuzzing made $runs runs, fewer than $min_runs" >&2
  exit 1
fi

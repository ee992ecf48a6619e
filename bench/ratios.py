#!/usr/bin/env python3
"""Table of repair time against the plain pass over the same bytes.

Reads the JSON that morwick_bench writes with --benchmark_out (or
--benchmark_format=json) and prints, for each capture shape and size, the
repair time, the plain-pass time and their ratio. With repetitions, medians
are used.

    build/release/bench/morwick_bench --benchmark_repetitions=3 \
        --benchmark_out=bench.json --benchmark_out_format=json
    bench/ratios.py bench.json
"""
import json
import re
import sys


def main(path):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    # name -> time in microseconds; medians win over single runs.
    times = {}
    for run in runs:
        if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
            continue
        name = run.get("run_name", run["name"])
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[run["time_unit"]]
        if run.get("run_type") == "aggregate" or name not in times:
            times[name] = run["real_time"] * scale

    rows = []
    for name, repair in times.items():
        m = re.fullmatch(r"BM_Repair<(\w+)>/(\d+)", name)
        if not m:
            continue
        plain = times.get(f"BM_PlainPass<{m.group(1)}>/{m.group(2)}")
        rows.append((m.group(1), int(m.group(2)), repair, plain))
    rows.sort()
    print(f"{'shape':<24}{'bytes':>10}{'repair us':>12}{'plain us':>11}{'ratio':>8}")
    for shape, size, repair, plain in rows:
        ratio = f"{repair / plain:8.1f}" if plain else "       -"
        plain_text = f"{plain:11.2f}" if plain else "          -"
        print(f"{shape:<24}{size:>10}{repair:12.2f}{plain_text}{ratio}")
    for name, t in sorted(times.items()):
        if not name.startswith(("BM_Repair<", "BM_PlainPass<")):
            print(f"{name:<46}{t:12.3f} us")


if __name__ == "__main__":
    main(sys.argv[1])

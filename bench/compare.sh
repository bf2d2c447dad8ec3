#!/bin/sh
# Runs one benchmark of two builds in turn, each pinned to one core, and prints the median of
# every figure over all rounds, the baseline's beside the new build's: on a shared machine only
# figures measured side by side in one run compare.
#   bench/compare.sh BASE_BUILD NEW_BUILD BENCH [FILTER] [ROUNDS] [CORE] [COUNTER]
#   bench/compare.sh ../perf-base/build build bench_scale 'BM_Frame' 5 3 per_object
# COUNTER picks a user counter (per_object, sim_s_per_wall_s) instead of the real time.
set -eu
base=$1 new=$2 bench=$3 filter=${4:-.} rounds=${5:-5} core=${6:-2} counter=${7:-}
out=${TMPDIR:-/tmp}/bench-compare.$$
mkdir -p "$out"
trap 'rm -rf "$out"' EXIT
i=0
while [ $i -lt "$rounds" ]; do
    for side in base new; do
        eval dir=\$$side
        taskset -c "$core" "$dir/bench/$bench" --benchmark_filter="$filter" \
            --benchmark_format=csv >"$out/$side.$i.csv" 2>/dev/null || true
    done
    i=$((i + 1))
done
python3 - "$out" "$counter" <<'EOF'
import csv, statistics, sys
out, counter = sys.argv[1], sys.argv[2]
import glob
def load(side):
    rows = {}
    for path in sorted(glob.glob(f"{out}/{side}.*.csv")):
      with open(path) as f:
        lines = [l for l in f if l.startswith("name,") or l.startswith('"')]
        for r in csv.DictReader(lines):
            if r.get("error_occurred") == "true":
                continue
            v = r.get(counter) if counter else r["real_time"]
            if v:
                rows.setdefault(r["name"], []).append(float(v))
            unit = "" if counter else r["time_unit"]
            rows.setdefault("_unit_" + r["name"], unit)
    return rows
b, n = load("base"), load("new")
print(f"{'benchmark':40} {'baseline':>12} {'new':>12} {'new/base':>9}   (medians of {len(next(iter(v for k, v in n.items() if not k.startswith('_')), []))} runs)")
for name in n:
    if name.startswith("_unit_"):
        continue
    nm = statistics.median(n[name])
    bm = statistics.median(b[name]) if name in b else float("nan")
    unit = n.get("_unit_" + name, "")
    print(f"{name:40} {bm:12.4g} {nm:12.4g} {nm / bm:9.3f}  {unit}")
EOF

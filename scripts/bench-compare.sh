#!/usr/bin/env bash
# Compares the benchmarks of revision REV with those of the current tree on this machine.
# Usage: scripts/bench-compare.sh REV [FILTER]       e.g. scripts/bench-compare.sh main 'BM_Nurbs'
# Builds qel_bench at REV in a detached side worktree and from the working tree (uncommitted
# changes included), then runs the two binaries alternately, pinned to one core, and prints per
# case the median time of each and the median of the new/old ratio taken within each pair of
# runs. The machine's speed drifts by tens of percent within minutes, so only the in-pair ratio
# is a fair measure; the medians of the times are there for orientation.
# Settings: QEL_BENCH_RUNS (pairs, default 7), QEL_BENCH_CORE (default the last core),
# QEL_BENCH_MIN_TIME (seconds per case and run, default 0.2), QEL_BENCH_DIR (default build/bench-compare).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prereqs.sh
qel_require
[ $# -ge 1 ] || { echo "usage: $0 REV [FILTER]" >&2; exit 2; }
rev=$1
filter=${2:-.}
runs=${QEL_BENCH_RUNS:-7}
core=${QEL_BENCH_CORE:-$(( $(qel_jobs) - 1 ))}
min_time=${QEL_BENCH_MIN_TIME:-0.2}
root=$(pwd)
dir=${QEL_BENCH_DIR:-$root/build/bench-compare}
case $runs in ''|*[!0-9]*) echo "error: QEL_BENCH_RUNS must be a number" >&2; exit 2;; esac
case $core in ''|*[!0-9]*) echo "error: QEL_BENCH_CORE must be a core number" >&2; exit 2;; esac
command -v taskset >/dev/null 2>&1 || { echo "error: taskset is missing (Debian: apt-get install util-linux)" >&2; exit 1; }
command -v python3 >/dev/null 2>&1 || { echo "error: python3 is missing" >&2; exit 1; }

# The revision is resolved here, so that a name like HEAD means the same for the whole run; the
# side worktree is checked out detached at it and reused by later runs.
sha=$(git rev-parse --verify --quiet "$rev^{commit}") || { echo "error: no such revision: $rev" >&2; exit 2; }
side="$dir/src-$sha"
if [ ! -d "$side" ]; then
  mkdir -p "$dir"
  git worktree add --detach "$side" "$sha" >/dev/null
fi

launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
build_bench() {  # source dir, build dir
  mkdir -p "$2"
  if ! { cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" -DQEL_BUILD_TESTS=OFF \
           -DQEL_BUILD_EXAMPLES=OFF -DQEL_BUILD_FUZZ=OFF -DQEL_BUILD_BENCH=ON &&
         cmake --build "$2" --target qel_bench -j "$(qel_jobs)" -- -l "$(qel_load_limit)"; } >"$2/build.log" 2>&1; then
    echo "error: the benchmarks of $1 do not build; the end of $2/build.log:" >&2
    tail -n 30 "$2/build.log" >&2
    exit 1
  fi
}
echo "building $rev ($sha) and the current tree ..."
build_bench "$side" "$dir/build-$sha"
build_bench "$root" "$dir/build-current"
old="$dir/build-$sha/bench/qel_bench"
new="$dir/build-current/bench/qel_bench"

results="$dir/results"
rm -rf "$results"
mkdir -p "$results"
run_one() {  # binary, output file
  taskset -c "$core" "$1" --benchmark_filter="$filter" --benchmark_min_time="$min_time" \
    --benchmark_format=json --benchmark_out="$2" --benchmark_out_format=json >/dev/null
}
for ((i = 1; i <= runs; ++i)); do
  echo "pair $i of $runs on core $core ..."
  # The order alternates within the pairs too, so that a drift favours neither side.
  if ((i % 2)); then
    run_one "$old" "$results/old-$i.json"
    run_one "$new" "$results/new-$i.json"
  else
    run_one "$new" "$results/new-$i.json"
    run_one "$old" "$results/old-$i.json"
  fi
done

python3 - "$results" "$runs" <<'EOF'
import json, os, statistics, sys

folder, runs = sys.argv[1], int(sys.argv[2])

def load(path):
    with open(path) as f:
        data = json.load(f)
    times, order = {}, []
    for b in data.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
            continue
        times[b["name"]] = float(b["cpu_time"]) * {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
        order.append(b["name"])
    return times, order

old, new, ratios, names = {}, {}, {}, []
for i in range(1, runs + 1):
    o, order_old = load(os.path.join(folder, f"old-{i}.json"))
    n, order_new = load(os.path.join(folder, f"new-{i}.json"))
    for name in order_old + order_new:
        if name not in names:
            names.append(name)
    for name, t in o.items():
        old.setdefault(name, []).append(t)
    for name, t in n.items():
        new.setdefault(name, []).append(t)
        if o.get(name, 0) > 0:
            ratios.setdefault(name, []).append(t / o[name])

width = max([len(x) for x in names] + [4])
print(f"{'case':<{width}}  {'old ns':>10}  {'new ns':>10}  {'new/old':>8}  pairs")
for name in names:
    mo = f"{statistics.median(old[name]):10.1f}" if name in old else f"{'-':>10}"
    mn = f"{statistics.median(new[name]):10.1f}" if name in new else f"{'-':>10}"
    r = f"{statistics.median(ratios[name]):8.3f}" if name in ratios else f"{'-':>8}"
    print(f"{name:<{width}}  {mo}  {mn}  {r}  {len(ratios.get(name, []))}")
EOF

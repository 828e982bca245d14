#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for a bounded time (default 30 s),
# all at once. Fails when any target finds a crash, a sanitizer report or a broken invariant.
# Usage: scripts/fuzz.sh [seconds] [target ...]     e.g. scripts/fuzz.sh 3600 knot_vectors
# With QEL_FUZZ_RUNS=N each target stops after N executions instead (no time limit), at low priority.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prereqs.sh
QEL_NEED_TEST_LIBS=0 qel_require
if ! command -v clang++ >/dev/null 2>&1; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang libclang-rt-dev || true
  fi
  command -v clang++ >/dev/null 2>&1 || { echo "error: the fuzz targets need clang++ (Debian: apt-get install clang)" >&2; exit 1; }
fi
seconds=${1:-30}
shift || true
build=${QEL_BUILD_DIR:-build/fuzz}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DQEL_BUILD_FUZZ=ON -DQEL_BUILD_TESTS=OFF -DQEL_BUILD_BENCH=OFF -DQEL_BUILD_EXAMPLES=OFF -DQEL_WERROR=ON
cmake --build "$build" -j "$(qel_jobs)" -- -l "$(qel_load_limit)"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
limit=(-max_total_time="$seconds")
prio=()
if [ -n "${QEL_FUZZ_RUNS:-}" ]; then
  limit=(-runs="$QEL_FUZZ_RUNS")
  prio=(nice -n 19)
fi
pids=()
for t in "${targets[@]}"; do
  work="$build/work/$t"
  rm -rf "$work"; mkdir -p "$work/corpus" "$work/artifacts"
  [ -d "fuzz/corpus/$t" ] && cp -r "fuzz/corpus/$t/." "$work/corpus/"
  ( "${prio[@]}" "$build/fuzz/fuzz_$t" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1 \
    && echo "fuzz_$t: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$') runs, no finding" \
    || { echo "fuzz_$t FAILED:"; tail -n 40 "$work/log"; exit 1; } ) &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status

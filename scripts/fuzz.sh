#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them within one wall-clock budget that the
# targets share, however many there are: at most one target per core at once, each for an equal
# share of the budget's core time, and each with a memory limit such that the targets running
# at once fit in the machine's memory. Fails when any target finds a crash, a sanitizer report
# or a broken invariant.
# Usage: scripts/fuzz.sh [seconds] [target ...]
#   scripts/fuzz.sh                      every target within the default budget below
#   scripts/fuzz.sh 36000                a long campaign: ten hours shared by every target
#   scripts/fuzz.sh 600 knot_vectors     one target alone for ten minutes
# With QEL_FUZZ_RUNS=N each target stops after N executions instead (no time limit), at low
# priority, still at most one per core at once.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prereqs.sh

# The fuzz stage of CI: wall-clock seconds for running every target, whatever their number.
QEL_FUZZ_DEFAULT_BUDGET=600
# The memory limit of a target when the machine has room for it, and the least it gets; with
# less room, fewer targets run at once.
max_rss_mb=2048
min_rss_mb=1024
# Seconds a fuzzer session takes beyond its time limit (start, loading the corpus, the report).
session_overhead=3

QEL_NEED_TEST_LIBS=0 qel_require
if ! command -v clang++ >/dev/null 2>&1; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang libclang-rt-dev || true
  fi
  command -v clang++ >/dev/null 2>&1 || { echo "error: the fuzz targets need clang++ (Debian: apt-get install clang)" >&2; exit 1; }
fi
budget=${1:-$QEL_FUZZ_DEFAULT_BUDGET}
shift || true
case "$budget" in
  '' | *[!0-9]* | 0) echo "error: the budget must be a whole number of seconds, got '$budget'" >&2; exit 1 ;;
esac
build=${QEL_BUILD_DIR:-build/fuzz}
qel_timed "fuzz build" qel_build "$build" -DCMAKE_CXX_COMPILER=clang++ \
  -DQEL_BUILD_FUZZ=ON -DQEL_BUILD_TESTS=OFF -DQEL_BUILD_BENCH=OFF -DQEL_BUILD_EXAMPLES=OFF -DQEL_WERROR=ON

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
for t in "${targets[@]}"; do
  [ -x "$build/fuzz/fuzz_$t" ] || { echo "error: no fuzz target $t (fuzz/$t.cpp)" >&2; exit 1; }
done
n=${#targets[@]}

# How many at once, and the memory each may use: three quarters of what is free now.
slots=$(qel_jobs)
[ "$slots" -gt "$n" ] && slots=$n
free_mb=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo 2>/dev/null || true)
usable_mb=$(( ${free_mb:-8192} * 3 / 4 ))
if [ $((usable_mb / slots)) -lt "$min_rss_mb" ]; then
  slots=$((usable_mb / min_rss_mb))
  [ "$slots" -ge 1 ] || slots=1
fi
rss_mb=$((usable_mb / slots))
[ "$rss_mb" -gt "$max_rss_mb" ] && rss_mb=$max_rss_mb

for t in "${targets[@]}"; do
  work="$build/work/$t"
  rm -rf "$work"; mkdir -p "$work/corpus" "$work/artifacts"
  [ -d "fuzz/corpus/$t" ] && cp -r "fuzz/corpus/$t/." "$work/corpus/"
done

# One fuzzer session of target t; session 2 continues the corpus of session 1. Writes
# done.<session> when it ends and failed when it found something.
prio=()
[ -n "${QEL_FUZZ_RUNS:-}" ] && prio=(nice -n 19)
run_session() {
  local t=$1 session=$2 work="$build/work/$1"
  shift 2
  if ! "${prio[@]}" "$build/fuzz/fuzz_$t" "$@" -timeout=10 -rss_limit_mb="$rss_mb" -malloc_limit_mb="$rss_mb" \
      -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log.$session" 2>&1; then
    echo "$session" >"$work/failed"
    echo "fuzz_$t FAILED (log: $work/log.$session)"
  fi
  touch "$work/done.$session"
}

start=$SECONDS
cpu0=$(qel_cpu_ticks)
if [ -n "${QEL_FUZZ_RUNS:-}" ]; then
  echo "fuzz run: $n targets for $QEL_FUZZ_RUNS executions each, $slots at once, $rss_mb MB each"
  for t in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$slots" ]; do wait -n || true; done
    run_session "$t" 1 -runs="$QEL_FUZZ_RUNS" &
  done
  wait
else
  # The budget's core time, slots x seconds, laid out as one line cut into equal shares, one per
  # target, and wrapped onto the slots: a share that crosses from one slot into the next runs
  # as two sessions, its tail at the start of the next slot first, its head at the end of this
  # one later (they cannot overlap, a share being no longer than a slot).
  rounds=$(( (n + slots - 1) / slots ))
  span=$(( budget - session_overhead * (rounds + 1) ))
  [ "$span" -lt $((rounds)) ] && span=$rounds
  total=$((span * slots))
  plan=()
  for ((i = 0; i < n; ++i)); do
    from=$((i * total / n)); to=$(((i + 1) * total / n)); slot=$((from / span)); edge=$(((slot + 1) * span))
    if [ "$to" -gt "$edge" ]; then
      plan[slot]+=" ${targets[i]}:2:$((edge - from))"
      plan[slot + 1]+=" ${targets[i]}:1:$((to - edge))"
    else
      plan[slot]+=" ${targets[i]}:1:$((to - from))"
    fi
  done
  echo "fuzz run: $n targets within $budget s, $slots at once, $rss_mb MB each," \
       "about $((total / n)) s each"
  deadline=$((start + budget))
  for ((s = 0; s < slots; ++s)); do
    (
      for piece in ${plan[s]:-}; do
        IFS=: read -r t session seconds <<<"$piece"
        work="$build/work/$t"
        if [ "$session" = 2 ]; then
          while [ ! -e "$work/done.1" ]; do sleep 1; done
          [ -e "$work/failed" ] && continue
        fi
        left=$((deadline - SECONDS - session_overhead))
        [ "$seconds" -gt "$left" ] && seconds=$left
        if [ "$seconds" -lt 1 ]; then
          echo "fuzz_$t: session $session not run, the budget is spent"
          touch "$work/done.$session"
          continue
        fi
        run_session "$t" "$session" -max_total_time="$seconds"
      done
    ) &
  done
  wait
fi

status=0
failures=()
for t in "${targets[@]}"; do
  work="$build/work/$t"
  if [ -e "$work/failed" ]; then
    log="$work/log.$(cat "$work/failed")"
    echo "fuzz_$t FAILED:"
    tail -n 40 "$log"
    status=1
    # Restated at the end, where a shortened log still shows it: what failed and on which input.
    kind=$(grep -m1 -E 'invariant failed|ERROR: libFuzzer|==[0-9]+==ERROR|runtime error|descends from' "$log" || true)
    input=$(ls -t "$work/artifacts/" 2>/dev/null | head -n 1 || true)
    failures+=("fuzz_$t FAILED: ${kind:-see its log}")
    if [ -n "$input" ]; then
      failures+=("  input $input ($(wc -c <"$work/artifacts/$input") bytes), base64:" \
                 "  $(head -c 3072 "$work/artifacts/$input" | base64 -w 0)")
    fi
    continue
  fi
  runs=0 secs=0 peak=0
  for log in "$work"/log.*; do
    [ -e "$log" ] || continue
    r=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
    p=$(grep -o 'stat::peak_rss_mb: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
    d=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$log" | grep -o 'in [0-9]*' | grep -o '[0-9]*' || true)
    runs=$((runs + ${r:-0})); secs=$((secs + ${d:-0}))
    [ "${p:-0}" -gt "$peak" ] && peak=$p
  done
  echo "fuzz_$t: $runs runs in $secs s, peak $peak MB, no finding"
done
for line in "${failures[@]}"; do echo "$line"; done
if [ -n "${QEL_FUZZ_RUNS:-}" ]; then
  echo "== fuzz run: $(qel_duration $((SECONDS - start))), CPU $(qel_cpu_since "$cpu0") s"
else
  echo "== fuzz run: $(qel_duration $((SECONDS - start))), CPU $(qel_cpu_since "$cpu0") s, budget $budget s"
fi
exit $status

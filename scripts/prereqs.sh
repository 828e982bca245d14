#!/usr/bin/env bash
# Sourced by the build scripts: makes sure the tools and libraries the build needs are present.
# As root with apt-get available, missing packages are installed (ccache too, which the builds
# use when it is there); otherwise the script says exactly what is missing and stops.
qel_require() {
  local missing=() optional=()
  command -v cmake >/dev/null 2>&1 || missing+=(cmake)
  command -v ninja >/dev/null 2>&1 || missing+=(ninja-build)
  command -v c++ >/dev/null 2>&1 || missing+=(g++)
  if [ "${QEL_NEED_TEST_LIBS:-1}" = 1 ]; then
    [ -f /usr/include/gtest/gtest.h ] || [ -n "${GTEST_ROOT:-}" ] || missing+=(libgtest-dev)
    [ -f /usr/include/benchmark/benchmark.h ] || [ -n "${BENCHMARK_ROOT:-}" ] || missing+=(libbenchmark-dev)
  fi
  if [ "${QEL_NEED_PKG_CONFIG:-0}" = 1 ]; then
    command -v pkg-config >/dev/null 2>&1 || missing+=(pkg-config)
  fi
  command -v ccache >/dev/null 2>&1 || optional+=(ccache)
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1 && [ ${#missing[@]} -gt 0 -o ${#optional[@]} -gt 0 ]; then
    echo "Installing missing build prerequisites: ${missing[*]} ${optional[*]}"
    if apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" "${optional[@]}"; then
      return 0
    fi
    # Without ccache the builds still work, only slower: retry with what is needed.
    [ ${#missing[@]} -gt 0 ] && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" && return 0
  fi
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "error: missing build prerequisites: ${missing[*]}" >&2
  echo "       install them (Debian: sudo apt-get install ${missing[*]}) and run again." >&2
  exit 1
}
# Jobs at once: the core count, or QEL_JOBS on a machine that others share.
qel_jobs() { [ -n "${QEL_JOBS:-}" ] && echo "$QEL_JOBS" || nproc 2>/dev/null || echo 4; }
# Ninja holds back new jobs while the machine's load is above its core count, so that
# several builds at once share the machine instead of exhausting its memory.
qel_load_limit() { nproc 2>/dev/null || echo 4; }

# cmake for configuring: compiles through ccache when it is installed (QEL_CCACHE=0 turns that
# off), so that a repeated run, also from a fresh clone, rebuilds only what changed. Paths are
# hashed relative to the source tree and without the build directory, so clones at other
# places hit the same cache; debug info may then name the directory of the first clone.
qel_cmake() {
  local launcher=()
  if [ "${QEL_CCACHE:-1}" != 0 ] && command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
  else
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=)
  fi
  cmake "${launcher[@]}" "$@"
}

# Configures the build directory with the given CMake arguments and builds it (or the targets
# in QEL_BUILD_TARGETS).
qel_build() {
  local build=$1 targets=()
  shift
  qel_cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" || return
  for t in ${QEL_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
  cmake --build "$build" "${targets[@]}" -j "$(qel_jobs)" -- -l "$(qel_load_limit)"
}

# Runs a command and prints how long it took, in wall-clock and in CPU time (the CPU time of
# the command and everything it started: on a machine shared with other work, it measures the
# work where the wall-clock time cannot). Its exit status is kept.
qel_timed() {
  local label=$1 start=$SECONDS cpu0 status=0
  shift
  cpu0=$(qel_cpu_ticks)
  "$@" || status=$?
  echo "== $label: $(qel_duration $((SECONDS - start))), CPU $(qel_cpu_since "$cpu0") s"
  return $status
}
qel_duration() { printf '%d s (%d:%02d)' "$1" $(($1 / 60)) $(($1 % 60)); }
# CPU time of the finished children of this script, in clock ticks.
qel_cpu_ticks() { awk '{ print $16 + $17 }' "/proc/$$/stat" 2>/dev/null || echo 0; }
qel_cpu_since() { echo $((($(qel_cpu_ticks) - $1) / $(getconf CLK_TCK 2>/dev/null || echo 100))); }

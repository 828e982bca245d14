#!/usr/bin/env bash
# Sourced by the build scripts: makes sure the tools and libraries the build needs are present.
# As root with apt-get available, missing packages are installed; otherwise the script says
# exactly what is missing and stops.
qel_require() {
  local missing=()
  command -v cmake >/dev/null 2>&1 || missing+=(cmake)
  command -v ninja >/dev/null 2>&1 || missing+=(ninja-build)
  command -v c++ >/dev/null 2>&1 || missing+=(g++)
  if [ "${QEL_NEED_TEST_LIBS:-1}" = 1 ]; then
    [ -f /usr/include/gtest/gtest.h ] || [ -n "${GTEST_ROOT:-}" ] || missing+=(libgtest-dev)
    [ -f /usr/include/benchmark/benchmark.h ] || [ -n "${BENCHMARK_ROOT:-}" ] || missing+=(libbenchmark-dev)
  fi
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "Installing missing build prerequisites: ${missing[*]}"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" && return 0
  fi
  echo "error: missing build prerequisites: ${missing[*]}" >&2
  echo "       install them (Debian: sudo apt-get install ${missing[*]}) and run again." >&2
  exit 1
}
qel_jobs() { nproc 2>/dev/null || echo 4; }
# Ninja holds back new jobs while the machine's load is above its core count, so that
# several builds at once share the machine instead of exhausting its memory.
qel_load_limit() { qel_jobs; }

#!/usr/bin/env bash
# Builds the library, its tests and benchmarks, and runs every test.
# Extra arguments go to CMake, e.g. scripts/test.sh -DQEL_SANITIZE=ON -DQEL_WERROR=ON
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prereqs.sh
qel_require
build=${QEL_BUILD_DIR:-build/test}
qel_timed "build ($build)" qel_build "$build" "$@"
qel_timed "tests ($build)" ctest --test-dir "$build" -j "$(qel_jobs)" --output-on-failure --timeout 600

#!/usr/bin/env bash
# Builds the library, its tests and benchmarks, and runs every test.
# Extra arguments go to CMake, e.g. scripts/test.sh -DQEL_SANITIZE=ON -DQEL_WERROR=ON
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prereqs.sh
qel_require
build=${QEL_BUILD_DIR:-build/test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build" -j "$(qel_jobs)" -- -l "$(qel_load_limit)"
ctest --test-dir "$build" -j "$(qel_jobs)" --output-on-failure --timeout 600

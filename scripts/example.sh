#!/usr/bin/env bash
# Builds the library and runs the example program.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prereqs.sh
QEL_NEED_TEST_LIBS=0 qel_require
build=${QEL_BUILD_DIR:-build/release}
QEL_BUILD_TARGETS=qel_example qel_build "$build" -DCMAKE_BUILD_TYPE=Release -DQEL_BUILD_TESTS=OFF -DQEL_BUILD_BENCH=OFF "$@"
"$build/examples/qel_example"

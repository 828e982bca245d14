#!/usr/bin/env bash
# Installs the library into a temporary prefix and builds and runs the host program of
# examples/host from a copy outside the source tree: through find_package(QEL) in a fresh CMake
# project, through the build tree's own package, and through pkg-config with a plain compiler
# command. Uses the build directory QEL_BUILD_DIR (default build/release) as it is configured,
# and configures it like scripts/example.sh when it is not.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prereqs.sh
QEL_NEED_TEST_LIBS=0 QEL_NEED_PKG_CONFIG=1 qel_require
build=${QEL_BUILD_DIR:-build/release}
if [ -f "$build/CMakeCache.txt" ]; then
  cmake --build "$build" --target qel -j "$(qel_jobs)" -- -l "$(qel_load_limit)"
else
  QEL_BUILD_TARGETS=qel qel_build "$build" -DCMAKE_BUILD_TYPE=Release -DQEL_BUILD_TESTS=OFF -DQEL_BUILD_BENCH=OFF "$@"
fi
build=$(cd "$build" && pwd)

tmp=$(mktemp -d "${TMPDIR:-/tmp}/qel-host.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
cp -r examples/host "$tmp/src"
cd "$tmp"
version=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/QELConfigVersion.cmake")

# A host project sees only what it is given: no package registry, no other prefix.
host_cmake() {
  local dir=$1
  shift
  cmake -S src -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
    -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF "$@" >"$dir.log" 2>&1 \
    && cmake --build "$dir" >>"$dir.log" 2>&1 \
    || { cat "$dir.log"; echo "host project ($dir) failed" >&2; return 1; }
  "$dir/qel_host"
}

echo "host through find_package(QEL) from the install prefix:"
host_cmake cmake-install -DCMAKE_PREFIX_PATH="$prefix"
echo "host through find_package(QEL) from the build tree:"
host_cmake cmake-build -DQEL_DIR="$build"

echo "host through pkg-config:"
pc=$(find "$prefix" -name qel.pc)
export PKG_CONFIG_PATH=${pc%/qel.pc}
got=$(pkg-config --modversion qel)
[ "$got" = "$version" ] || { echo "qel.pc has version '$got', the project $version" >&2; exit 1; }
flags=$(pkg-config --cflags --libs qel)
libdir=$(pkg-config --variable=libdir qel)
echo "  c++ -std=c++17 src/host.cpp $flags"
# shellcheck disable=SC2086 # the flags are words
c++ -std=c++17 src/host.cpp $flags -Wl,-rpath,"$libdir" -o pc-host
./pc-host

#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, starts the real
# servers the tests use (PostgreSQL, pulseaudio, Xvfb) and runs the whole test suite, then
# the fuzz targets for a short bounded time. The exit code is the verdict.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/deps.sh
source scripts/lib/sanitizers.sh
velkaron_check_symbolizer "" || exit 1

build=${VELKARON_TEST_BUILD_DIR:-$root/build/asan}
jobs=$(nproc)
# clang compiles this code base markedly faster than g++ and gives libFuzzer, so the fuzz
# targets are built in the same tree; without clang the tests still run, unfuzzed.
compiler=(-DCMAKE_CXX_COMPILER=g++ -DVELKARON_BUILD_FUZZ=OFF)
fuzz=
if command -v clang++ >/dev/null && [ -d fuzz ] && [ -z "${VELKARON_SKIP_FUZZ:-}" ]; then
    compiler=(-DCMAKE_CXX_COMPILER=clang++ -DVELKARON_BUILD_FUZZ=ON)
    fuzz=1
elif command -v clang++ >/dev/null; then
    compiler=(-DCMAKE_CXX_COMPILER=clang++ -DVELKARON_BUILD_FUZZ=OFF)
fi
# The build's time goes mostly into parsing Qt's headers, many times over: they are
# precompiled, stacks need only line tables, and lld links the many test programs faster.
speed=(-DVELKARON_PRECOMPILED_HEADERS=ON)
if [ "${compiler[0]}" = -DCMAKE_CXX_COMPILER=clang++ ]; then
    speed+=(-DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only)
    if command -v ld.lld >/dev/null; then
        speed+=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
            -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld)
    fi
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELKARON_SANITIZE=ON \
    -DVELKARON_BUILD_TESTS=ON -DVELKARON_BUILD_PLATFORM=ON "${compiler[@]}" "${speed[@]}"
cmake --build "$build" -j "$jobs"
velkaron_check_symbolizer "$build/tests/sanitizers/velkaron-symbolizer-probe" || exit 1

# Many tests wait on servers, child processes and timers rather than the processor.
parallel=$(( jobs < 4 ? 4 : jobs ))
scripts/with-services.sh ctest --test-dir "$build" --output-on-failure -j "$parallel" \
    --timeout 600 "$@"

if [ -n "$fuzz" ]; then
    VELKARON_FUZZ_BUILD_DIR=$build VELKARON_FUZZ_USE_BUILD=1 scripts/fuzz.sh
fi

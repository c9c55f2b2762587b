#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, starts the real
# servers the tests use (PostgreSQL, pulseaudio, Xvfb) and runs the whole test suite, then
# the fuzz targets for a short bounded time. The exit code is the verdict.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/deps.sh

build=${VELKARON_TEST_BUILD_DIR:-$root/build/asan}
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELKARON_SANITIZE=ON \
    -DVELKARON_BUILD_TESTS=ON -DVELKARON_BUILD_PLATFORM=ON
cmake --build "$build" -j "$jobs"

# Many tests wait on servers, child processes and timers rather than the processor.
parallel=$(( jobs < 4 ? 4 : jobs ))
scripts/with-services.sh ctest --test-dir "$build" --output-on-failure -j "$parallel" \
    --timeout 600 "$@"

if [ -d fuzz ] && [ -z "${VELKARON_SKIP_FUZZ:-}" ] && command -v clang++ >/dev/null; then
    scripts/fuzz.sh
fi

#!/usr/bin/env bash
# Builds a release build, installs the libraries into a prefix inside the build folder and
# starts the stand-in host program with what exists so far.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/deps.sh

build=${VELKARON_RUN_BUILD_DIR:-$root/build/release}
prefix=$build/prefix
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELKARON_BUILD_TESTS=OFF \
    -DVELKARON_BUILD_PLATFORM=ON -DCMAKE_INSTALL_PREFIX="$prefix"
cmake --build "$build" -j "$(nproc)"
cmake --install "$build" >/dev/null
echo "Libraries installed into $prefix"

host=$prefix/bin/velkaron-host
if [ -x "$host" ]; then
    export LD_LIBRARY_PATH=$prefix/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
    exec "$host" "$@"
fi

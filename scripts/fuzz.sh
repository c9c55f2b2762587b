#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in a build folder of their own (only the libraries
# they need and the targets) and runs each one for a bounded time, starting from its seed
# corpus in fuzz/corpus/<target>/. Fails on any crash, sanitizer report or broken invariant;
# the input that caused it is kept in <build>/artifacts/.
#   VELKARON_FUZZ_SECONDS  time per target (default 15)
#   VELKARON_FUZZ_BUILD_DIR  build folder (default build/fuzz)
#   VELKARON_FUZZ_USE_BUILD  set: the build folder is an existing clang build configured with
#                            -DVELKARON_BUILD_FUZZ=ON (scripts/test.sh's); it is not configured here
#   VELKARON_FUZZ_JOBS  parallel compile jobs (default: all processors)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

build=${VELKARON_FUZZ_BUILD_DIR:-$root/build/fuzz}
seconds=${VELKARON_FUZZ_SECONDS:-15}
targets=(fuzz_action fuzz_replica_actions fuzz_replica_url fuzz_userdata fuzz_page_message
    fuzz_page_picture fuzz_setting_secrets)

if [ -z "${VELKARON_FUZZ_USE_BUILD:-}" ]; then
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DCMAKE_CXX_COMPILER=clang++ -DVELKARON_BUILD_FUZZ=ON -DVELKARON_BUILD_TESTS=OFF \
    -DVELKARON_BUILD_PLATFORM=OFF -DVELKARON_BUILD_BENCH=OFF -DVELKARON_SANITIZE=OFF >/dev/null
fi
cmake --build "$build" -j "${VELKARON_FUZZ_JOBS:-$(nproc)}" --target fuzzers

source scripts/lib/sanitizers.sh
# Full stacks through Qt's libraries, so that the suppressions of Qt's own leaks can match.
export ASAN_OPTIONS=$ASAN_OPTIONS:fast_unwind_on_malloc=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The visitor reader looks for photos under the home folder; keep it away from the real one.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/runtime
export QT_QPA_PLATFORM=offscreen TZ=UTC LC_ALL=C.UTF-8
# The folder table puts the plugin and scripts folders under these; unset, they would be
# created at the file-system root.
export CMAKE_PREFIX_PATH=$work/prefix
source scripts/lib/scriptspackage.sh
velkaron_scripts_package "$work/ros"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$build/artifacts"
chmod 700 "$XDG_RUNTIME_DIR"

# One target a processor at a time: each runs for its wall-clock time, so running them side by
# side shortens the whole without taking runs from any of them.
run_target() {
    local target=$1
    # New inputs go to a scratch corpus; the seeds in the tree are only read.
    mkdir -p "$work/corpus/$target"
    local status=0
    "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
        -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1 \
        "$work/corpus/$target" "$root/fuzz/corpus/$target" >"$work/$target.log" 2>&1 || status=$?
    echo "$status" >"$work/$target.status"
}
slots=$(nproc)
running=0
for target in "${targets[@]}"; do
    echo "fuzz: $target for ${seconds}s"
    run_target "$target" &
    running=$((running + 1))
    if [ "$running" -ge "$slots" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait

failed=()
for target in "${targets[@]}"; do
    log=$work/$target.log
    if [ "$(cat "$work/$target.status" 2>/dev/null)" != 0 ] \
        || grep -qE "ERROR: (Address|Leak|Undefined)Sanitizer|runtime error:" "$log"; then
        tail -n 60 "$log"
        failed+=("$target")
    else
        echo -n "fuzz: $target: "
        grep -E "^stat::number_of_executed_units|^Done" "$log" | tr '\n' ' '
        echo
    fi
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzz: failed: ${failed[*]}" >&2
    exit 1
fi
echo "fuzz: all targets ran clean"

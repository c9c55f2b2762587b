#!/usr/bin/env bash
# Runs a command with the tests' real servers started (PostgreSQL, pulseaudio, Xvfb) and the
# sanitizer options set, e.g.:  scripts/with-services.sh ctest --test-dir build/asan -R tst_logger
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/services.sh"
source "$root/scripts/lib/sanitizers.sh"

services_dir=$(mktemp -d /tmp/velkaron-services-XXXXXX)
trap stop_services EXIT
start_services "$services_dir"
set +e
"$@"
status=$?
exit $status

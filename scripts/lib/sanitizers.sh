# Run-time options of the sanitizers for test runs.
_velkaron_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# The leak and undefined-behaviour suppressions name functions, which match only in
# symbolized stacks: the sanitizers get llvm-symbolizer (package llvm-14) by its full path.
velkaron_find_symbolizer() {
    local found
    found=$(command -v llvm-symbolizer 2>/dev/null) \
        || found=$(ls -d /usr/lib/llvm-*/bin/llvm-symbolizer 2>/dev/null | sort -V | tail -n 1) \
        || true
    [ -n "$found" ] && [ -x "$found" ] && printf '%s\n' "$found"
}
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ]; then
    ASAN_SYMBOLIZER_PATH=$(velkaron_find_symbolizer) || true
fi
if [ -n "${ASAN_SYMBOLIZER_PATH:-}" ]; then
    export ASAN_SYMBOLIZER_PATH
    export UBSAN_SYMBOLIZER_PATH=${UBSAN_SYMBOLIZER_PATH:-$ASAN_SYMBOLIZER_PATH}
    export LSAN_SYMBOLIZER_PATH=${LSAN_SYMBOLIZER_PATH:-$ASAN_SYMBOLIZER_PATH}
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=0:detect_stack_use_after_return=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$_velkaron_root/tests/sanitizers/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$_velkaron_root/tests/sanitizers/ubsan.supp}

# Fails, with one clear message, unless a sanitized program's stack comes out with function
# names. $1: the probe program of tests/sanitizers, built with the sanitizers.
velkaron_check_symbolizer() {
    local probe=$1 output
    if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ]; then
        echo "test: no llvm-symbolizer found (Debian package llvm-14): sanitizer stacks would" \
             "come out without function names and the leak suppressions would not match" >&2
        return 1
    fi
    [ -n "$probe" ] || return 0
    output=$("$probe" 2>&1 || true)
    if ! grep -q velkaron_symbolizer_probe <<<"$output"; then
        echo "test: the sanitizers cannot symbolize stacks with $ASAN_SYMBOLIZER_PATH;" \
             "the leak suppressions would not match. The probe printed:" >&2
        printf '%s\n' "$output" | head -n 20 >&2
        return 1
    fi
}

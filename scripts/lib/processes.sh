# The processes the scripts start beside them (servers, the camera process): waiting until one
# is ready, and stopping one by its pid.

# velkaron_wait_until_ready PID WHAT LOG COMMAND...: runs COMMAND, its output discarded, every
# 0.1 s until it succeeds, for at most 10 s, giving up at once when process PID has ended.
# Giving up prints "WHAT did not start:" and the LOG file on stderr, and fails.
velkaron_wait_until_ready() {
    local pid=$1 what=$2 log=$3 i
    shift 3
    for i in $(seq 1 100); do
        "$@" >/dev/null 2>&1 && return 0
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "$what did not start:" >&2
    cat "$log" >&2
    return 1
}

# velkaron_stop_process VAR: ends the process whose pid the variable named VAR holds, waits for
# it and empties VAR. Nothing happens while VAR is empty, so calling it twice is harmless.
velkaron_stop_process() {
    local variable=$1 pid=${!1:-}
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    printf -v "$variable" '%s' ''
}

# Real servers for the tests, each private to one run: a throwaway PostgreSQL cluster, a
# pulseaudio daemon with null devices, and an Xvfb display. Source this file, call
# start_services DIR, and stop_services when done (test.sh and with-services.sh do both).
# Several runs may go at once: every server gets its own folder, port, socket and display.
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"

# Paths given to it must be absolute: it runs from "/", which the postgres user can enter.
_velkaron_as_postgres() {
    if [ "$(id -u)" -eq 0 ]; then
        (cd / && runuser -u postgres -- "$@")
    else
        "$@"
    fi
}

_velkaron_free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

start_postgres() {
    local dir=$1/postgres bindir port password
    bindir=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
    mkdir -p "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir"
    password=$(python3 -c 'import secrets; print(secrets.token_hex(12))')
    echo "$password" > "$dir/pwfile"
    [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir/pwfile"
    _velkaron_as_postgres "$bindir/initdb" -D "$dir/data" -U postgres -A scram-sha-256 \
        --pwfile="$dir/pwfile" -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1 \
        || { cat "$dir/initdb.log" >&2; return 1; }
    port=$(_velkaron_free_port)
    _velkaron_as_postgres "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c timezone=UTC -c max_connections=200" \
        start >/dev/null || { cat "$dir/server.log" >&2; return 1; }
    export PGHOST=127.0.0.1 PGPORT=$port PGUSER=postgres PGPASSWORD=$password PGDATABASE=postgres
    VELKARON_PG_BINDIR=$bindir
    VELKARON_PG_DATA=$dir/data
}

stop_postgres() {
    [ -n "${VELKARON_PG_DATA:-}" ] || return 0
    _velkaron_as_postgres "$VELKARON_PG_BINDIR/pg_ctl" -D "$VELKARON_PG_DATA" -m immediate stop \
        >/dev/null 2>&1 || true
    VELKARON_PG_DATA=
}

start_pulseaudio() {
    local dir=$1/pulse
    mkdir -p "$dir/home" "$dir/runtime"
    chmod 700 "$dir/runtime"
    HOME=$dir/home XDG_RUNTIME_DIR=$dir/runtime PULSE_SERVER= \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
        --log-target=stderr \
        -L "module-native-protocol-unix auth-anonymous=1 socket=$dir/native" \
        -L "module-null-sink sink_name=s1 channels=2" \
        -L "module-null-sink sink_name=s2" \
        -L "module-null-source source_name=src1" \
        >"$dir/daemon.log" 2>&1 &
    VELKARON_PULSE_PID=$!
    export PULSE_SERVER=unix:$dir/native
    velkaron_wait_until_ready "$VELKARON_PULSE_PID" pulseaudio "$dir/daemon.log" pactl info
}

stop_pulseaudio() {
    velkaron_stop_process VELKARON_PULSE_PID
}

start_xvfb() {
    local dir=$1/xvfb
    mkdir -p "$dir"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
    VELKARON_XVFB_PID=$!
    velkaron_wait_until_ready "$VELKARON_XVFB_PID" Xvfb "$dir/xvfb.log" test -s "$dir/display" \
        || return 1
    export DISPLAY=:$(cat "$dir/display")
}

stop_xvfb() {
    velkaron_stop_process VELKARON_XVFB_PID
}

start_services() {
    VELKARON_SERVICES_DIR=$1
    mkdir -p "$VELKARON_SERVICES_DIR"
    chmod 755 "$VELKARON_SERVICES_DIR"
    start_postgres "$VELKARON_SERVICES_DIR" && start_pulseaudio "$VELKARON_SERVICES_DIR" \
        && start_xvfb "$VELKARON_SERVICES_DIR"
}

stop_services() {
    stop_xvfb
    stop_pulseaudio
    stop_postgres
    if [ -n "${VELKARON_SERVICES_DIR:-}" ] && [ -z "${VELKARON_KEEP_SERVICES_DIR:-}" ]; then
        rm -rf "$VELKARON_SERVICES_DIR"
    fi
}

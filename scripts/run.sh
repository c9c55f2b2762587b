#!/usr/bin/env bash
# Builds a release build, installs the libraries into a prefix inside the build folder and
# starts the stand-in host program with what exists so far, against a local PostgreSQL
# cluster kept in the build folder (created on the first run, with the schema and a few
# sample rows; started for the run and stopped afterwards). The host's home, where the robot's
# logs and media live, is build/release/robot-home (VELKARON_RUN_BUILD_DIR moves the build);
# the pictures the host saves of its screens go to its folder "screens". The stand-in camera
# process and, when none is reachable, a private sound server run beside the host, and a mail
# server on loopback that the web application's device panel mails to.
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
[ -x "$host" ] || exit 0

source "$root/scripts/lib/services.sh"

# The robot database: a cluster owned by the postgres user (initdb refuses root), reached
# only through a socket in its own folder, with a generated password kept beside it. It lives
# in the build folder, or, when the postgres user cannot reach that (a checkout under /root),
# in a folder of the postgres user's own named after the build folder.
pg_dir=$build/postgres
if [ "$(id -u)" -eq 0 ] && ! _velkaron_as_postgres test -x "$build"; then
    pg_home=$(getent passwd postgres | cut -d: -f6)
    pg_dir=$pg_home/velkaron-run-$(printf '%s' "$build" | sha1sum | cut -c1-12)
fi
pg_bindir=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
if [ ! -f "$pg_dir/data/PG_VERSION" ]; then
    rm -rf "$pg_dir"
    mkdir -p "$pg_dir/run"
    chmod 700 "$pg_dir"
    echo "Robot database cluster: $pg_dir"
    python3 -c 'import secrets; print(secrets.token_hex(16))' > "$pg_dir/password"
    chmod 600 "$pg_dir/password"
    [ "$(id -u)" -eq 0 ] && chown -R postgres:postgres "$pg_dir"
    if ! _velkaron_as_postgres test -w "$pg_dir"; then
        echo "run: the postgres user cannot write $pg_dir; put the build folder where it can" >&2
        exit 1
    fi
    _velkaron_as_postgres "$pg_bindir/initdb" -D "$pg_dir/data" -U postgres -A scram-sha-256 \
        --pwfile="$pg_dir/password" -E UTF8 --locale=C.UTF-8 >"$pg_dir/initdb.log" 2>&1 \
        || { cat "$pg_dir/initdb.log" >&2; exit 1; }
fi

stop_database() {
    _velkaron_as_postgres "$pg_bindir/pg_ctl" -D "$pg_dir/data" -m fast stop >/dev/null 2>&1 || true
}
source "$root/scripts/lib/screens.sh"
source "$root/scripts/lib/mailsink.sh"
# Everything the run started, each by its pid.
stop_run() {
    velkaron_stop_mail_sink
    velkaron_stop_camera_writer
    stop_pulseaudio
    stop_database
}
if ! _velkaron_as_postgres "$pg_bindir/pg_ctl" -D "$pg_dir/data" status >/dev/null 2>&1; then
    _velkaron_as_postgres "$pg_bindir/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/server.log" -w -t 60 \
        -o "-c listen_addresses='' -k $pg_dir/run" start >/dev/null \
        || { cat "$pg_dir/server.log" >&2; exit 1; }
fi
trap stop_run EXIT

export PGHOST=$pg_dir/run PGPORT=5432 PGUSER=postgres PGDATABASE=velkaron
PGPASSWORD=$(cat "$pg_dir/password")
export PGPASSWORD
psql=(env PGOPTIONS="-c client_min_messages=warning" "$pg_bindir/psql" -X -q -v ON_ERROR_STOP=1)
if [ -z "$("${psql[@]}" -d postgres -tAc "select 1 from pg_database where datname = 'velkaron'")" ]; then
    "${psql[@]}" -d postgres -c "create database velkaron"
fi
# Every run: tables added to the schema since the last run appear.
"${psql[@]}" -f db/schema.sql
"${psql[@]}" -v robotid="$(uname -n)" -f db/sample.sql
# The device panel mails a photo to a server on loopback, with the robot's mail account.
velkaron_start_mail_sink "$root" "$build/mail-sink"
velkaron_mail_sink_account "${psql[@]}"
echo "Mail server: 127.0.0.1:$VELKARON_MAIL_SINK_PORT, received mail in $VELKARON_MAIL_SINK_EVENTS"

echo "Robot database: $PGDATABASE on $PGHOST"
source "$root/scripts/lib/robothome.sh"
velkaron_robot_home "$build/robot-home"
echo "Robot home: $HOME"
# The screens' slideshow media, the camera process and, when none is reachable, a private
# sound server for the media's sound.
velkaron_screen_samples "$HOME"
velkaron_start_camera_writer "$prefix/bin/velkaron-camera-writer" "$HOME/camera/camera.ogv" \
    "$build/camera-writer.log"
if ! pactl info >/dev/null 2>&1; then
    start_pulseaudio "$build/run-services"
    echo "Sound server: $PULSE_SERVER (private)"
fi
export LD_LIBRARY_PATH=$prefix/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
export CMAKE_PREFIX_PATH=${CMAKE_PREFIX_PATH:-$prefix}
# The robot's ROS package of scripts, when this machine has none.
if [ -z "${ROS_PACKAGE_PATH:-}" ]; then
    source "$root/scripts/lib/scriptspackage.sh"
    velkaron_scripts_package "$build/ros"
fi
"$host" "$@"

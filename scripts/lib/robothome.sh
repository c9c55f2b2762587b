# The robot's home folder for the stand-in host. On the robot the host runs as the robot's own
# user with the home /home/velkaron (logs, media, faces, statistics); here a folder inside the
# build folder takes its place, so that a run writes nothing into the home of whoever starts it.
# velkaron_robot_home DIR: makes DIR and points HOME and the XDG folders into it.
velkaron_robot_home() {
    local home=$1 runtime=${XDG_RUNTIME_DIR:-}
    mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/.runtime"
    chmod 700 "$home/.runtime"
    # The user's sound server stays reachable once the runtime folder moves.
    if [ -z "${PULSE_SERVER:-}" ] && [ -n "$runtime" ] && [ -S "$runtime/pulse/native" ]; then
        export PULSE_SERVER=unix:$runtime/pulse/native
    fi
    export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
        XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/.runtime
}

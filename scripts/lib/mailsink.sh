# A mail server on loopback for the stand-in host's device panel: the test SMTP server
# (tests/support/smtpserver.py, aiosmtpd) with a login made for the run, recording what it
# receives; the robot's mail account in the database points at it.
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"

# velkaron_start_mail_sink ROOT DIR: the server, its events in DIR/events.jsonl (exported as
# VELKARON_MAIL_SINK_EVENTS, which the host reads); its pid, port, login and password in
# VELKARON_MAIL_SINK_PID, _PORT, _LOGIN and _PASSWORD. It also ends by itself with the shell.
velkaron_start_mail_sink() {
    local root=$1 dir=$2 python=/usr/bin/python3
    # Debian's interpreter, which has the aiosmtpd package.
    [ -x "$python" ] || python=python3
    mkdir -p "$dir"
    rm -f "$dir/events.jsonl"
    : >"$dir/output"
    VELKARON_MAIL_SINK_LOGIN=robot
    VELKARON_MAIL_SINK_PASSWORD=$(python3 -c 'import secrets; print(secrets.token_hex(12))')
    "$python" "$root/tests/support/smtpserver.py" --mode plain --events "$dir/events.jsonl" \
        --user "$VELKARON_MAIL_SINK_LOGIN" --password "$VELKARON_MAIL_SINK_PASSWORD" \
        --lifetime 900 >"$dir/output" 2>&1 &
    VELKARON_MAIL_SINK_PID=$!
    velkaron_wait_until_ready "$VELKARON_MAIL_SINK_PID" "the mail server" "$dir/output" \
        grep -q '^PORT ' "$dir/output" || return 1
    VELKARON_MAIL_SINK_PORT=$(sed -n 's/^PORT //p' "$dir/output")
    export VELKARON_MAIL_SINK_EVENTS=$dir/events.jsonl
}

# velkaron_mail_sink_account PSQL...: points the robot's mail account (the "email" section
# of the pseudo-application "system") at the server, by the psql command given.
velkaron_mail_sink_account() {
    "$@" -v port="$VELKARON_MAIL_SINK_PORT" -v login="$VELKARON_MAIL_SINK_LOGIN" \
        -v password="$VELKARON_MAIL_SINK_PASSWORD" <<'SQL'
update robotparameter set defaultvalue = '127.0.0.1'
    where app = 'system' and section = 'email' and name = 'host';
update robotparameter set defaultvalue = :'port'
    where app = 'system' and section = 'email' and name = 'port';
update robotparameter set defaultvalue = '0'
    where app = 'system' and section = 'email' and name = 'sequrity';
update robotparameter set defaultvalue = :'login'
    where app = 'system' and section = 'email' and name = 'login';
update robotparameter set defaultvalue = :'password'
    where app = 'system' and section = 'email' and name = 'password';
SQL
}

velkaron_stop_mail_sink() {
    velkaron_stop_process VELKARON_MAIL_SINK_PID
}

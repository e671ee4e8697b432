# A PostgreSQL server of its own for a test or a benchmark, sourced by
# bash: made by initdb in a temporary folder, run by pg_ctl on a free port
# of 127.0.0.1, as the user nobody when run as root (the server refuses to
# run as root), with a self-signed certificate made by openssl for TLS.
#
#   pg_begin FOLDER     makes the cluster and starts it (sets PG_PORT)
#   pg_admin SQL...     runs SQL as the server's superuser (by its socket)
#   pg_stop, pg_start   stops it (fast) and starts it again
#   pg_end              stops it for good
#
# The benches' role is "bancada", whose password is in $PG_PASSWORD.

pg_fail() {
    echo "FAIL: $*" >&2
    exit 1
}

pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[[ -n $pg_bin && -x $pg_bin/initdb ]] ||
    pg_fail "no PostgreSQL server (initdb in /usr/lib/postgresql/*/bin): bash scripts/install-deps.sh installs it"

pg_as() {
    if [[ $(id -u) -eq 0 ]]; then
        runuser -u nobody -- "$@"
    else
        "$@"
    fi
}

PG_PASSWORD="senha-da-bancada-$RANDOM$RANDOM"

pg_begin() {
    PG_DIR=$1
    mkdir -p "$PG_DIR/cluster"
    [[ $(id -u) -eq 0 ]] && chown nobody "$PG_DIR/cluster"
    chmod 755 "$PG_DIR"
    # The certificate the server shows, for 127.0.0.1, and another that
    # no one signed for it.
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 \
        -addext subjectAltName=IP:127.0.0.1 \
        -keyout "$PG_DIR/cluster/server.key" -out "$PG_DIR/server.crt" >/dev/null 2>&1 ||
        pg_fail "openssl could not make the server's certificate"
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=someone-else \
        -keyout "$PG_DIR/other.key" -out "$PG_DIR/other.crt" >/dev/null 2>&1 ||
        pg_fail "openssl could not make the other certificate"
    cp "$PG_DIR/server.crt" "$PG_DIR/cluster/server.crt"
    chmod 600 "$PG_DIR/cluster/server.key"
    [[ $(id -u) -eq 0 ]] && chown nobody "$PG_DIR/cluster/server.key" "$PG_DIR/cluster/server.crt"
    pg_as "$pg_bin/initdb" -D "$PG_DIR/cluster/data" -U postgres --auth-local=trust \
        --auth-host=scram-sha-256 >"$PG_DIR/initdb.log" 2>&1 ||
        pg_fail "initdb failed: $(tail -n 5 "$PG_DIR/initdb.log")"
    cat >>"$PG_DIR/cluster/data/postgresql.conf" <<EOF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$PG_DIR/cluster'
ssl = on
ssl_cert_file = '$PG_DIR/cluster/server.crt'
ssl_key_file = '$PG_DIR/cluster/server.key'
max_connections = 40
fsync = off
EOF
    # A free port: tried until the server takes one (bounded).
    local try
    for try in 1 2 3 4 5 6 7 8 9 10; do
        PG_PORT=$((20000 + RANDOM % 30000))
        if pg_start_on "$PG_PORT"; then
            break
        fi
        PG_PORT=
    done
    [[ -n $PG_PORT ]] || pg_fail "the server started on none of 10 ports: $(tail -n 5 "$PG_DIR/server.log")"
    pg_admin "CREATE ROLE bancada LOGIN PASSWORD '$PG_PASSWORD'" >/dev/null
}

pg_start_on() {
    pg_as "$pg_bin/pg_ctl" -D "$PG_DIR/cluster/data" -l "$PG_DIR/cluster/server.log" -w -t 60 \
        -o "-p $1" start >/dev/null 2>&1
}

pg_start() {
    pg_start_on "$PG_PORT" || pg_fail "the server did not start again: $(tail -n 5 "$PG_DIR/cluster/server.log")"
}

pg_stop() {
    pg_as "$pg_bin/pg_ctl" -D "$PG_DIR/cluster/data" -m fast -w -t 60 stop >/dev/null 2>&1 ||
        pg_fail "the server did not stop"
}

pg_end() {
    [[ -n ${PG_DIR:-} && -f $PG_DIR/cluster/data/postmaster.pid ]] &&
        pg_as "$pg_bin/pg_ctl" -D "$PG_DIR/cluster/data" -m immediate -w -t 60 stop >/dev/null 2>&1
    return 0
}

# SQL as the superuser, each value on a line of its own; the database is
# $PG_BASE, or postgres.
pg_admin() {
    "$pg_bin/psql" -X -h "$PG_DIR/cluster" -p "$PG_PORT" -U postgres -d "${PG_BASE:-postgres}" \
        -v ON_ERROR_STOP=1 -Atq -c "$1"
}

#!/usr/bin/env bash
# Benches forwarding their trails to a PostgreSQL server, through the real
# corvella-cli, against a real server this script starts itself
# (pgserver.sh), with TLS checked (sslmode=verify-full against its
# self-signed certificate) in every case that reaches it:
#   - four stations at once, 100 attachments each: 400 rows, each id once,
#     and the server read back by audit as the trail file reads;
#   - every kind of line (an older form's, shift, started, finished, label,
#     the finished line a restart writes for an unfinished attachment): each
#     on the server, the view joining an attachment's lines;
#   - the server stopped mid-forward and started again; out of reach for a
#     whole start and then reachable; the bench killed mid-forward and
#     started again; the network gone silent mid-forward (when the script
#     may have a network of its own): every record on the server, once;
#   - a wrong password, a server without TLS when verify-full is asked, a
#     certificate nobody vouched for, tables of a newer form, a password in
#     the address: words in Portuguese, the bench going on with its trail,
#     nothing lost;
#   - no password in any output, log line or trail of the whole run.
# The trails are written by trailgen through the bench's own store; the
# forwarding is watch's.
#
#   tst_store.sh <corvella-cli> <trailgen> psql|odbc
set -uo pipefail

cli=${1:?usage: tst_store.sh <corvella-cli> <trailgen> psql|odbc}
gen=${2:?usage: tst_store.sh <corvella-cli> <trailgen> psql|odbc}
driver=${3:?usage: tst_store.sh <corvella-cli> <trailgen> psql|odbc}
here=$(cd "$(dirname "$0")" && pwd)

# A network of its own where the system allows one (root, and a kernel that
# lets it unshare): its loopback can then be taken down under a bench's
# open connection, a network gone silent as a pulled cable leaves it.
if [[ -z ${CORVELLA_STORE_NETNS:-} ]] && (($(id -u) == 0)) && command -v ip >/dev/null &&
    unshare -n ip link set lo up 2>/dev/null; then
    exec unshare -n env CORVELLA_STORE_NETNS=1 bash -c 'ip link set lo up && exec bash "$0" "$@"' "$0" "$@"
fi
own_network=${CORVELLA_STORE_NETNS:-}

work=$(mktemp -d /tmp/corvella-store.XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill -9 "$pid" 2>/dev/null
    done
    pg_end
    rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=pgserver.sh
source "$here/pgserver.sh"

passed=0
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=$((failed + 1))
}
# A case passes when it failed nowhere.
case_start=0
pass() {
    ((failed == case_start)) || return 0
    echo "PASS: $*"
    passed=$((passed + 1))
}
run_case() {
    case_start=$failed
    "$@"
}

# The tool's own folders and files, away from the user's.
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
mkdir -p "$HOME" "$work/logs"
export PGPASSFILE=$work/pgpass PGSERVICEFILE=$work/pg_service.conf
WRONG_PASSWORD="senha-errada-$RANDOM$RANDOM"
echo '{"idle": 20, "signal": 12}' >"$work/perfil.json"

driver_args=(--store-driver "$driver")
if [[ $driver == odbc ]]; then
    # The PostgreSQL ODBC driver, registered for this run only.
    odbc_lib=$(ls /usr/lib/*/odbc/psqlodbcw.so 2>/dev/null | head -n 1)
    [[ -n $odbc_lib ]] || pg_fail "no PostgreSQL ODBC driver (psqlodbcw.so, package odbc-postgresql): bash scripts/install-deps.sh installs it"
    printf '[PostgreSQL Unicode]\nDriver=%s\n' "$odbc_lib" >"$work/odbcinst.ini"
    export ODBCSYSINI=$work ODBCINSTINI=odbcinst.ini
fi

pg_begin "$work/pg"
printf '127.0.0.1:*:*:bancada:%s\n' "$PG_PASSWORD" >"$PGPASSFILE"
printf '127.0.0.1:*:*:bancada:%s\n' "$WRONG_PASSWORD" >"$work/pgpass-wrong"
chmod 600 "$PGPASSFILE" "$work/pgpass-wrong"
echo "server on 127.0.0.1:$PG_PORT ($pg_bin), driver $driver"

# The address of a database of the server, TLS with its certificate checked.
address() {
    echo "postgresql://bancada@127.0.0.1:$PG_PORT/$1?sslmode=verify-full&sslrootcert=${2:-$PG_DIR/server.crt}"
}
new_base() {
    pg_admin "CREATE DATABASE $1 OWNER bancada" >/dev/null
}
# The rows of a database; 0 while it has no table.
rows() {
    PG_BASE=$1 pg_admin "SELECT count(*) FROM corvella_records" 2>/dev/null || echo 0
}

# Waits, up to a bound, for a command to succeed; says what it waited for.
wait_for() {
    local what=$1 seconds=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        if ((SECONDS >= deadline)); then
            echo "waited $seconds s for $what, in vain" >&2
            return 1
        fi
        sleep 0.1
    done
}
rows_are() { [[ $(rows "$1") == "$2" ]]; }
rows_above() { (($(rows "$1") > $2)); }
said() { grep -qF -- "$2" "$work/logs/$1.err"; }

# A bench watching no port, so that all it does is forward its trail:
# watch_start NAME TRAIL ADDRESS|- [more options]; its id in WATCH_PID.
watch_start() {
    local name=$1 trail=$2 store=$3
    shift 3
    # "-": the server of the settings file.
    local given=(--store "$store" "${driver_args[@]}")
    [[ $store == - ]] && given=()
    "$cli" watch --profile "$work/perfil.json" --audit "$trail" "${given[@]}" "$@" "$work/no-port-*" \
        >"$work/logs/$name.out" 2>"$work/logs/$name.err" </dev/null &
    WATCH_PID=$!
    pids+=("$WATCH_PID")
}
# Ends a bench as Ctrl+C does, and waits for it (bounded); its exit code
# in WATCH_CODE.
watch_stop() {
    local pid=$1
    kill -INT "$pid" 2>/dev/null
    if ! wait_for "watch $pid to end after SIGINT" 30 bash -c "! kill -0 $pid 2>/dev/null"; then
        kill -9 "$pid"
    fi
    wait "$pid"
    WATCH_CODE=$?
    # What a bench that ended badly said last.
    if ((WATCH_CODE != 0)); then
        local log
        log=$(grep -l "" "$work"/logs/*.err 2>/dev/null | xargs ls -t | head -n 1)
        echo "watch $pid ended with $WATCH_CODE; the end of $log:" >&2
        tail -n 15 "$log" | sed 's/^/    /' >&2
    fi
}
alive() { kill -0 "$1" 2>/dev/null; }
lines() { wc -l <"$1" | tr -d ' '; }

# --- four stations at once ----------------------------------------------------
# Two name the server by its address, one by a service of libpq's service
# file, one by the settings file.
fleet() {
    new_base frota
    mkdir -p "$work/frota" "$XDG_CONFIG_HOME/corvella"
    printf '[frota]\nhost=127.0.0.1\nport=%s\ndbname=frota\nuser=bancada\nsslmode=verify-full\nsslrootcert=%s\n' \
        "$PG_PORT" "$PG_DIR/server.crt" >"$PGSERVICEFILE"
    printf '# the benches\x27 server\nstore = %s\ndriver = %s\n' "$(address frota)" "$driver" \
        >"$XDG_CONFIG_HOME/corvella/store.conf"
    local s watches=() named=("$(address frota)" "$(address frota)" service=frota -)
    for s in 1 2 3 4; do
        "$gen" "$work/frota/t$s.jsonl" 100 "estacao-$s" Ana || fail "trailgen"
    done
    for s in 1 2 3 4; do
        watch_start "frota-$s" "$work/frota/t$s.jsonl" "${named[s - 1]}" --station "estacao-$s"
        watches+=("$WATCH_PID")
    done
    wait_for "400 rows from four stations" 60 rows_are frota 400 || fail "four stations: $(rows frota) rows, not 400"
    for s in "${watches[@]}"; do
        watch_stop "$s"
        ((WATCH_CODE == 0)) || fail "four stations: a watch ended with $WATCH_CODE"
    done
    local per
    per=$(PG_BASE=frota pg_admin "SELECT string_agg(station || '=' || n, ' ' ORDER BY station) FROM
            (SELECT station, count(*) AS n FROM corvella_attachments GROUP BY station) x")
    [[ $per == "estacao-1=100 estacao-2=100 estacao-3=100 estacao-4=100" ]] ||
        fail "four stations: attachments per station: $per"
    [[ $(PG_BASE=frota pg_admin "SELECT count(DISTINCT id) FROM corvella_records") == 400 ]] ||
        fail "four stations: ids not distinct"
    # The server read as the trail file is: one station's records, alike.
    "$cli" audit "$work/frota/t3.jsonl" >"$work/logs/audit-file.out" 2>&1
    "$cli" audit --store "$(address frota)" "${driver_args[@]}" --station estacao-3 \
        >"$work/logs/audit-server.out" 2>"$work/logs/audit-server.err"
    if ! cmp -s "$work/logs/audit-file.out" "$work/logs/audit-server.out"; then
        fail "audit --store --station estacao-3 differs from audit of its trail file:"
        diff "$work/logs/audit-file.out" "$work/logs/audit-server.out" | head -n 10 >&2
    fi
    "$cli" audit --store "$(address frota)" "${driver_args[@]}" --result partial_write \
        >"$work/logs/audit-all.out" 2>"$work/logs/audit-all.err"
    tail -n 1 "$work/logs/audit-all.out" | grep -qx "40 ligações: 0 gravados, 0 já com o perfil, 40 falharam" ||
        fail "audit --store --result partial_write: $(tail -n 1 "$work/logs/audit-all.out")"
    "$cli" store-status "$work/frota/t4.jsonl" >"$work/logs/status-frota.out" 2>&1
    grep -q "nenhum registro aguardando o servidor" "$work/logs/status-frota.out" &&
        grep -q "alcançado, tabelas na versão 1; 400 registros de 4 estações" "$work/logs/status-frota.out" ||
        fail "store-status after the fleet: $(cat "$work/logs/status-frota.out")"
    rm "$XDG_CONFIG_HOME/corvella/store.conf"
    pass "four stations at once (by address, service and settings file): 400 attachments, each once, read back by audit as from the file"
}

# --- every kind of line --------------------------------------------------------------
# A trail with a line of form 2, a shift, two attachments begun and ended
# (one labelled at its start and its label taken away after its end, one
# labelled twice after its end) and one labelled at its start, begun and
# never ended: the bench closes that one when it opens the trail,
# and every line, the closing one too, reaches the server, whose view joins
# each attachment's lines.
every_kind() {
    new_base tipos
    mkdir -p "$work/tipos"
    local trail=$work/tipos/t.jsonl ids
    mapfile -t ids < <("$gen" --every-kind "$trail" estacao-tipos Dora) || fail "trailgen"
    ((${#ids[@]} == 3)) || fail "every kind: trailgen gave ${#ids[@]} attachments, not 3"
    watch_start tipos "$trail" "$(address tipos)"
    local pid=$WATCH_PID
    wait_for "the 11 lines of every kind on the server" 60 rows_are tipos 11 ||
        fail "every kind: $(rows tipos) rows of 11"
    watch_stop "$pid"
    ((WATCH_CODE == 0)) || fail "every kind: watch ended with $WATCH_CODE"
    grep -q "^interrompido: .* não terminou" "$work/logs/tipos.out" ||
        fail "every kind: the bench did not tell of the unfinished attachment: $(cat "$work/logs/tipos.out")"
    local kinds
    kinds=$(PG_BASE=tipos pg_admin "SELECT string_agg(kind || '=' || n, ' ' ORDER BY kind) FROM
            (SELECT kind, count(*) AS n FROM corvella_records GROUP BY kind) x")
    [[ $kinds == "finished=4 label=3 shift=1 started=3" ]] || fail "every kind: rows by kind: $kinds"
    # attachment | label | outcome | no end | its started line | its finished line
    local expected=(
        "${ids[0]}||pass|f|t|t"
        "${ids[1]}|ETQ-1|fail|f|t|t"
        "${ids[2]}|ETQ-2|aborted|t|t|t"
    ) row got
    for row in "${expected[@]}"; do
        got=$(PG_BASE=tipos pg_admin "SELECT attachment, coalesce(label, ''), outcome, ended IS NULL,
                started_record IS NOT NULL, finished_record IS NOT NULL
                FROM corvella_attachments WHERE attachment = '${row%%|*}'")
        [[ $got == "$row" ]] || fail "every kind: the view's row: \"$got\", not \"$row\""
    done
    # The line of form 2 is an attachment of its own, with no started line.
    got=$(PG_BASE=tipos pg_admin "SELECT count(*), min(outcome), bool_and(started_record IS NULL)
            FROM corvella_attachments WHERE attachment NOT IN ('${ids[0]}', '${ids[1]}', '${ids[2]}')")
    [[ $got == "1|pass|t" ]] || fail "every kind: the older line in the view: $got"
    # Read back as the trail file reads, the aborted attachment among them.
    "$cli" audit "$trail" >"$work/logs/audit-tipos-file.out" 2>&1
    "$cli" audit --store "$(address tipos)" "${driver_args[@]}" \
        >"$work/logs/audit-tipos-server.out" 2>"$work/logs/audit-tipos-server.err"
    if ! cmp -s "$work/logs/audit-tipos-file.out" "$work/logs/audit-tipos-server.out"; then
        fail "every kind: audit --store differs from audit of the trail file:"
        diff "$work/logs/audit-tipos-file.out" "$work/logs/audit-tipos-server.out" | head -n 10 >&2
    fi
    grep -q "sem fim registrado" "$work/logs/audit-tipos-server.out" ||
        fail "every kind: audit --store does not show the aborted attachment: $(cat "$work/logs/audit-tipos-server.out")"
    pass "every kind of line (form 2, shift, started, finished, labels, the closing of an unfinished one): each on the server once, the view joining them"
}

# A database, a trail of N records in its folder, and a bench begun
# forwarding it, once its first rows are there: forward_begun NAME N.
forward_begun() {
    local name=$1 n=$2
    new_base "$name"
    mkdir -p "$work/$name"
    "$gen" "$work/$name/t.jsonl" "$n" "estacao-$name" Bia || fail "trailgen"
    watch_start "$name" "$work/$name/t.jsonl" "$(address "$name")"
    wait_for "the first rows of $name" 60 rows_above "$name" 0 || fail "$name: nothing arrived"
}

# --- the server stopped mid-forward ---------------------------------------------
server_stops() {
    local n=20000
    forward_begun parada "$n"
    local pid=$WATCH_PID
    pg_stop
    local before
    wait_for "the bench to say the server is out of reach" 60 said parada "tenta de novo" ||
        fail "server stopped: the bench said nothing: $(cat "$work/logs/parada.err")"
    alive "$pid" || fail "server stopped: the bench ended"
    pg_start
    before=$(rows parada)
    wait_for "all $n rows after the server came back" 120 rows_are parada "$n" ||
        fail "server stopped: $(rows parada) rows of $n"
    watch_stop "$pid"
    ((WATCH_CODE == 0)) || fail "server stopped: watch ended with $WATCH_CODE"
    ((before < n)) || fail "server stopped: the whole trail had gone before the server stopped ($before rows), so the stop cut nothing"
    pass "server stopped mid-forward ($before of $n rows there) and started again: every record once"
}

# --- out of reach for a whole start, then reachable ---------------------------------
unreachable() {
    new_base ausente
    mkdir -p "$work/ausente"
    "$gen" "$work/ausente/t.jsonl" 300 estacao-a Caio || fail "trailgen"
    pg_stop
    watch_start ausente "$work/ausente/t.jsonl" "$(address ausente)"
    local pid=$WATCH_PID
    wait_for "the bench to say the server is out of reach" 60 said ausente "tenta de novo" ||
        fail "unreachable: the bench said nothing: $(cat "$work/logs/ausente.err")"
    "$cli" store-status "$work/ausente/t.jsonl" --store "$(address ausente)" "${driver_args[@]}" \
        >"$work/logs/status-ausente.out" 2>&1
    local code=$?
    grep -qE "^registro .*: 300 registros aguardando o servidor desde [0-9]{2}:[0-9]{2}$" "$work/logs/status-ausente.out" &&
        grep -q "o servidor não atende" "$work/logs/status-ausente.out" && ((code == 1)) ||
        fail "store-status with the server away (code $code): $(cat "$work/logs/status-ausente.out")"
    watch_stop "$pid"
    ((WATCH_CODE == 0)) || fail "unreachable: watch ended with $WATCH_CODE"
    grep -q "300 registros aguardando o servidor" "$work/logs/ausente.err" ||
        fail "unreachable: the bench did not say what waits: $(tail -n 2 "$work/logs/ausente.err")"
    # Started again with the server away, which comes back meanwhile.
    watch_start ausente-2 "$work/ausente/t.jsonl" "$(address ausente)"
    pid=$WATCH_PID
    wait_for "the bench to try in vain" 60 said ausente-2 "tenta de novo" || fail "unreachable: no try"
    pg_start
    wait_for "all 300 rows once the server is back" 60 rows_are ausente 300 ||
        fail "unreachable: $(rows ausente) rows of 300"
    watch_stop "$pid"
    "$cli" store-status "$work/ausente/t.jsonl" --store "$(address ausente)" "${driver_args[@]}" \
        >"$work/logs/status-ausente-2.out" 2>&1
    grep -q "nenhum registro aguardando o servidor" "$work/logs/status-ausente-2.out" ||
        fail "store-status once sent: $(cat "$work/logs/status-ausente-2.out")"
    pass "server out of reach for a whole start, then reachable: 300 records, each once"
}

# --- the bench killed mid-forward ---------------------------------------------------
killed() {
    local n=20000
    forward_begun morta "$n"
    local pid=$WATCH_PID
    kill -9 "$pid"
    wait "$pid" 2>/dev/null
    local before
    before=$(rows morta)
    [[ -f $work/morta/t.jsonl.envio.json ]] || fail "killed: no position beside the trail"
    watch_start morta-2 "$work/morta/t.jsonl" "$(address morta)"
    pid=$WATCH_PID
    wait_for "all $n rows after the restart" 120 rows_are morta "$n" ||
        fail "killed: $(rows morta) rows of $n"
    watch_stop "$pid"
    ((before < n)) || fail "killed: the whole trail had gone before the kill ($before rows)"
    [[ $(lines "$work/morta/t.jsonl") == "$n" ]] || fail "killed: the trail changed"
    pass "bench killed mid-forward ($before of $n rows there) and started again: every record once"
}

# --- the network gone silent mid-forward ---------------------------------------------
# The loopback of the script's own network taken down under the bench's
# open connection while a batch of its waits on the server (its table held
# by a lock, so the wait is sure): what it sent goes unanswered, and no
# refusal comes back. The bench notices within its connection's limits and
# says so; when the network is back, every record reaches the server once.
# A second bench asked to end in that state ends within the same limits.

# Holds the records' table of a database until let go, and waits until the
# bench has read its trail (so that it takes a signal at once) and its
# insert waits on the table: hold_table NAME BENCH.
insert_waits() {
    [[ $(PG_BASE=$1 pg_admin "SELECT count(*) FROM pg_stat_activity
            WHERE usename = 'bancada' AND wait_event_type = 'Lock'") == 1 ]]
}
hold_table() {
    PG_BASE=$1 pg_admin "BEGIN; LOCK TABLE corvella_records IN EXCLUSIVE MODE; SELECT pg_sleep(600)" \
        >/dev/null 2>&1 &
    pids+=($!)
    wait_for "the bench to have read its trail" 120 said "$2" "aguardando modems" ||
        fail "silent network: the bench did not start: $(tail -n 3 "$work/logs/$2.err")"
    wait_for "the bench's insert to wait on the held table" 60 insert_waits "$1" ||
        fail "silent network: the bench's insert never waited on the held table"
}
let_go() {
    pg_admin "SELECT pg_terminate_backend(pid) FROM pg_stat_activity
              WHERE query LIKE '%pg_sleep(600)%' AND pid <> pg_backend_pid()" >/dev/null
}
# The bench said TEXT after line LINE of its error output.
said_after() { tail -n +$(($2 + 1)) "$work/logs/$1.err" | grep -qF -- "$3"; }
silent() {
    if [[ -z $own_network ]]; then
        echo "SKIP: a network gone silent: needs a network of its own (root, and unshare -n)"
        return 0
    fi
    local n=20000
    forward_begun silencio "$n"
    local pid=$WATCH_PID
    hold_table silencio silencio
    local said_before
    said_before=$(lines "$work/logs/silencio.err")
    ip link set lo down
    local from=$SECONDS before noticed
    wait_for "the bench to notice the silent network" 90 said_after silencio "$said_before" "tenta de novo" ||
        fail "silent network: the bench said nothing: $(tail -n 3 "$work/logs/silencio.err")"
    noticed=$((SECONDS - from))
    alive "$pid" || fail "silent network: the bench ended"
    let_go
    before=$(rows silencio)
    ip link set lo up
    wait_for "all $n rows after the network came back" 120 rows_are silencio "$n" ||
        fail "silent network: $(rows silencio) rows of $n"
    watch_stop "$pid"
    ((WATCH_CODE == 0)) || fail "silent network: watch ended with $WATCH_CODE"
    ((before < n)) || fail "silent network: the whole trail had gone before the network went silent ($before rows)"

    forward_begun silencio2 "$n"
    pid=$WATCH_PID
    hold_table silencio2 silencio2
    ip link set lo down
    from=$SECONDS
    watch_stop "$pid"
    local ended=$((SECONDS - from))
    let_go
    ip link set lo up
    ((WATCH_CODE == 0)) || fail "silent network: the bench asked to end while silent ended with $WATCH_CODE after $ended s"
    watch_start silencio2-b "$work/silencio2/t.jsonl" "$(address silencio2)"
    pid=$WATCH_PID
    wait_for "all $n rows of the second bench" 120 rows_are silencio2 "$n" ||
        fail "silent network: $(rows silencio2) rows of $n for the second bench"
    watch_stop "$pid"
    pass "network gone silent mid-forward ($before of $n rows there): noticed after $noticed s, every record once; a bench asked to end while silent ended in $ended s"
}

# --- refusals: words, and the bench going on with its trail -------------------------
# name | how the server is made to refuse | the address | the words
refusals() {
    local table=(
        "wrong password|pgpass-wrong|senha|recusou o usuário ou a senha"
        "no TLS for verify-full|ssl-off|senha|o servidor não oferece TLS"
        "a certificate nobody vouched for|-|outro|o certificado do servidor não foi aceito"
        "tables of a newer form|newer|senha|versão 2 das tabelas, mais nova que a que esta versão"
    )
    local row name how which words n=50 i=0
    for row in "${table[@]}"; do
        IFS='|' read -r name how which words <<<"$row"
        i=$((i + 1))
        local base=recusa$i trail=$work/recusa$i/t.jsonl
        new_base "$base"
        mkdir -p "$work/recusa$i"
        "$gen" "$trail" "$n" "estacao-r$i" Eva || fail "trailgen"
        local store
        store=$(address "$base" "$([[ $which == outro ]] && echo "$PG_DIR/other.crt" || echo "$PG_DIR/server.crt")")
        local pgpass=$PGPASSFILE
        case $how in
        pgpass-wrong) pgpass=$work/pgpass-wrong ;;
        ssl-off) pg_admin "ALTER SYSTEM SET ssl = off" >/dev/null && pg_admin "SELECT pg_reload_conf()" >/dev/null ;;
        newer) PG_BASE=$base pg_admin "CREATE TABLE corvella_schema_version (version integer PRIMARY KEY,
                   applied timestamptz NOT NULL DEFAULT now()); INSERT INTO corvella_schema_version VALUES (1), (2)
                   ; ALTER TABLE corvella_schema_version OWNER TO bancada" >/dev/null ;;
        esac
        PGPASSFILE=$pgpass watch_start "recusa$i" "$trail" "$store"
        local pid=$WATCH_PID
        wait_for "the bench's words for $name" 60 said "recusa$i" "$words" ||
            fail "$name: not said: $(cat "$work/logs/recusa$i.err")"
        alive "$pid" || fail "$name: the bench ended"
        watch_stop "$pid"
        ((WATCH_CODE == 0)) || fail "$name: watch ended with $WATCH_CODE"
        [[ $(lines "$trail") == "$n" ]] || fail "$name: the trail lost lines"
        PGPASSFILE=$pgpass "$cli" store-status "$trail" --store "$store" "${driver_args[@]}" \
            >"$work/logs/status-recusa$i.out" 2>&1
        grep -q "$n registros aguardando o servidor" "$work/logs/status-recusa$i.out" ||
            fail "$name: store-status: $(cat "$work/logs/status-recusa$i.out")"
        [[ $(rows "$base") == 0 ]] || fail "$name: rows reached the server"
        [[ $how == ssl-off ]] && pg_admin "ALTER SYSTEM RESET ssl" >/dev/null && pg_admin "SELECT pg_reload_conf()" >/dev/null
        pass "$name: \"$words\"; the bench went on, its $n records wait in its trail"
    done
    # A password in the address is refused before anything starts, and not
    # repeated.
    "$cli" watch --profile "$work/perfil.json" --audit "$work/recusa1/t.jsonl" \
        --store "postgresql://bancada:$WRONG_PASSWORD@127.0.0.1:$PG_PORT/frota" "${driver_args[@]}" \
        "$work/no-port-*" >"$work/logs/uri-password.out" 2>"$work/logs/uri-password.err"
    local code=$?
    ((code == 2)) && grep -q "a senha não vai no endereço do servidor" "$work/logs/uri-password.err" ||
        fail "a password in the address (code $code): $(cat "$work/logs/uri-password.err")"
    pass "a password in the address is refused, in words"
}

run_case fleet
run_case every_kind
run_case server_stops
run_case unreachable
run_case killed
run_case silent
run_case refusals
case_start=$failed

# No password anywhere the run wrote: outputs, trails, positions, the
# server's log.
if grep -rlF -e "$PG_PASSWORD" -e "$WRONG_PASSWORD" "$work/logs" "$work"/frota "$work"/parada \
    "$work"/ausente "$work"/morta "$work"/silencio* "$work"/tipos "$work"/recusa* "$PG_DIR/cluster/server.log" >"$work/leaks" 2>/dev/null; then
    fail "a password appears in: $(xargs <"$work/leaks")"
else
    pass "no password in any output, trail, position or server log"
fi

echo "$passed passed, $failed failed"
((failed == 0))

#!/usr/bin/env bash
# The bench's trail forwarded to a PostgreSQL server (corvella-cli watch
# --store), against a server of its own (tests/store/pgserver.sh: a
# temporary cluster on 127.0.0.1, TLS checked with verify-full):
#
# - records per second forwarded: a trail of RECORDS lines (written by
#   trailgen through the bench's own store) sent by a watch that starts
#   with all of them waiting, through Qt's PostgreSQL driver and through
#   ODBC, from the start until the server holds every row;
# - plug to record with the store on against off: a simulated modem
#   (corvella-modem-sim) plugged into a running watch, from the plug until
#   the trail holds its line, RUNS times each way, and the ratio of the
#   medians (the aim: at most 1.05).
#
#   bash bench/bench_store.sh [BUILD-DIR] [RECORDS] [RUNS]
set -uo pipefail

build=${1:-build/release}
records=${2:-50000}
runs=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
cli=$build/corvella-cli
sim=$build/corvella-modem-sim
gen=$build/tests/trailgen
for program in "$cli" "$sim" "$gen"; do
    [[ -x $program ]] || { echo "bench_store: no $program (build first)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/corvella-bench-store.XXXXXX)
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
# shellcheck source=../tests/store/pgserver.sh
source "$here/../tests/store/pgserver.sh"

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
mkdir -p "$HOME"
export PGPASSFILE=$work/pgpass
odbc_lib=$(ls /usr/lib/*/odbc/psqlodbcw.so 2>/dev/null | head -n 1)
printf '[PostgreSQL Unicode]\nDriver=%s\n' "$odbc_lib" >"$work/odbcinst.ini"
export ODBCSYSINI=$work ODBCINSTINI=odbcinst.ini
pg_begin "$work/pg"
printf '127.0.0.1:*:*:bancada:%s\n' "$PG_PASSWORD" >"$PGPASSFILE"
chmod 600 "$PGPASSFILE"
echo '{"idle": 20, "signal": 12}' >"$work/perfil.json"
address() {
    echo "postgresql://bancada@127.0.0.1:$PG_PORT/$1?sslmode=verify-full&sslrootcert=$PG_DIR/server.crt"
}
rows() { PG_BASE=$1 pg_admin "SELECT count(*) FROM corvella_records" 2>/dev/null || echo 0; }
now() { date +%s.%N; }
# Waits (bounded by seconds) for a command to succeed; false on time-out.
until_true() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.02
    done
}
rows_are() { [[ $(rows "$1") == "$2" ]]; }
lines_are() { [[ -f $1 && $(wc -l <"$1") -ge $2 ]]; }
stop() {
    kill -INT "$1" 2>/dev/null
    until_true 30 bash -c "! kill -0 $1 2>/dev/null" || kill -9 "$1"
    wait "$1" 2>/dev/null
}

echo "forwarding: a trail of $records records waiting, until the server holds every row (TLS, verify-full)"
printf '%8s %10s %12s\n' driver "wall (s)" "records/s"
"$gen" "$work/rate.jsonl" "$records" estacao-bench Ana || exit 1
for driver in psql odbc; do
    pg_admin "CREATE DATABASE rate_$driver OWNER bancada" >/dev/null
    rm -f "$work/rate.jsonl.envio.json"
    start=$(now)
    "$cli" watch --profile "$work/perfil.json" --audit "$work/rate.jsonl" \
        --store "$(address "rate_$driver")" --store-driver "$driver" "$work/no-port-*" \
        >/dev/null 2>"$work/rate-$driver.err" &
    pid=$!
    pids+=("$pid")
    until_true 600 rows_are "rate_$driver" "$records" ||
        { echo "bench_store: $driver: $(rows "rate_$driver") rows of $records" >&2; exit 1; }
    end=$(now)
    stop "$pid"
    awk -v d="$driver" -v s="$start" -v e="$end" -v n="$records" \
        'BEGIN { printf "%8s %10.2f %12.0f\n", d, e - s, n / (e - s) }'
done

echo "plug to record: one simulated modem plugged into a running watch, until its line is in the trail"
printf '%8s %6s %10s\n' store run "wall (s)"
pg_admin "CREATE DATABASE plug OWNER bancada" >/dev/null
declare -A walls
for run in $(seq 1 "$runs"); do
    for mode in off on; do
        trail=$work/plug-$mode-$run.jsonl
        store=()
        [[ $mode == on ]] && store=(--store "$(address plug)")
        "$cli" watch --profile "$work/perfil.json" --audit "$trail" "${store[@]}" \
            "$work/modem-$mode-$run-*" >/dev/null 2>"$work/plug-$mode-$run.err" &
        pid=$!
        pids+=("$pid")
        sleep 1.5
        start=$(now)
        "$sim" "$work/modem-$mode-$run-a" >/dev/null 2>&1 &
        simpid=$!
        pids+=("$simpid")
        until_true 180 lines_are "$trail" 1 || { echo "bench_store: no line ($mode, run $run)" >&2; exit 1; }
        end=$(now)
        stop "$pid"
        kill "$simpid" 2>/dev/null
        wait "$simpid" 2>/dev/null
        wall=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }')
        walls[$mode]+="$wall "
        printf '%8s %6d %10s\n' "$mode" "$run" "$wall"
    done
done
median() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
off=$(median "${walls[off]}")
on=$(median "${walls[on]}")
awk -v a="$on" -v b="$off" 'BEGIN { printf "plug to record, store on / off (medians): %.2f s / %.2f s = %.3f (target <= 1.05)\n", a, b, a / b }'
[[ $(rows plug) -ge $runs ]] || echo "bench_store: the server holds $(rows plug) of the $runs plugged records" >&2

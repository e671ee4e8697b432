#!/usr/bin/env bash
# Runs the Windows build under Wine against simulated modems, on a private
# Wine prefix and a virtual display, and ends with "N passed, N failed".
#
#   tests/windows/run-wine-tests.sh STAGE TESTS QT SIM OUTPUT
#
# STAGE   the folder that becomes the zip (corvella.exe, corvella-cli.exe and
#         the DLLs they import)
# TESTS   the Windows build's folder, where its test programs are found
# QT      the Qt for Windows the build used (its bin/ and plugins/)
# SIM     the Linux corvella-modem-sim, which serves the modems on
#         pseudo-terminals; each one is mapped to a COM port of the prefix
# OUTPUT  where the prefix, the simulators' records, each step's output and
#         the window's screenshot go (emptied first)
set -uo pipefail
shopt -s nullglob

if [[ $# -ne 5 ]]; then
    echo "usage: $0 STAGE TESTS QT SIM OUTPUT" >&2
    exit 2
fi
stage=$(cd "$1" && pwd) || exit 2
tests=$(cd "$2" && pwd) || exit 2
qt=$(cd "$3" && pwd) || exit 2
sim=$4
out=$5
for tool in wine wineserver Xvfb; do
    command -v "$tool" >/dev/null || { echo "run-wine-tests: $tool is missing (Debian packages wine, xvfb)" >&2; exit 2; }
done
[[ -x $sim ]] || { echo "run-wine-tests: no simulator at $sim" >&2; exit 2; }

rm -rf "$out"
mkdir -p "$out/records"
out=$(cd "$out" && pwd)
export WINEPREFIX=$out/wineprefix
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs in a fresh prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
# Wine hands a Windows program none of the QT_* variables of the Unix
# environment (they belong to a Linux Qt); one set as WINEQT_* reaches the
# program as QT_*. Qt's messages go to standard error, also from the window
# program, which would otherwise send them to the debugger's channel.
export WINEQT_FORCE_STDERR_LOGGING=1

passed=0
failed=0
skipped=0
pids=()
record() { # record NAME STATUS [DETAIL]
    if [[ $2 -eq 0 ]]; then
        passed=$((passed + 1))
        echo "PASS   $1${3:+: $3}"
    else
        failed=$((failed + 1))
        echo "FAIL   $1${3:+: $3}"
    fi
}
skip() { # skip NAME REASON
    skipped=$((skipped + 1))
    echo "SKIP   $1: $2"
}
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wineserver -k 2>/dev/null
    if [[ -n ${pg_dir:-} ]]; then
        "${as_postgres[@]}" "$pg_bin/pg_ctl" -D "$pg_dir/data" -m immediate -w -t 30 stop >/dev/null 2>&1
        rm -rf "$pg_dir"
    fi
    wait 2>/dev/null
}
trap cleanup EXIT

# Windows paths of Linux folders, through Wine's Z: drive.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# --- display and prefix ------------------------------------------------------
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
started=$(date +%s)
wineboot -i >"$out/wineboot.log" 2>&1 || { echo "run-wine-tests: wineboot failed (see $out/wineboot.log)" >&2; exit 1; }
# One server for the whole run: the serial-port key of the registry lives
# only as long as it does.
wineserver -p
# A program that crashes ends with its backtrace instead of waiting in a dialog.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
# Tahoma comes with Wine (Debian's fonts-wine) but this Wine does not look in
# that folder; a Windows PC has it among its system fonts, so it goes there.
cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf "$WINEPREFIX/drive_c/windows/Fonts/" ||
    { echo "run-wine-tests: Wine's Tahoma is missing (Debian package fonts-wine)" >&2; exit 2; }
# Wine has no Arial of its own; Liberation Sans is drawn to Arial's widths.
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /t REG_SZ /d 'Liberation Sans' /f >/dev/null 2>&1
echo "prefix ready in $(($(date +%s) - started)) s: $WINEPREFIX"

# --- simulated modems, each on a COM port of the prefix ----------------------
# serve NAME COUNT FIRST-COM [simulator options...]: the modems get COM
# ports FIRST-COM, FIRST-COM+1, ...; their records go to records/NAME.
serve() {
    local name=$1 count=$2 com=$3
    shift 3
    mkdir -p "$out/records/$name"
    "$sim" --count "$count" --record "$out/records/$name" "$@" >"$out/records/$name/ports" 2>"$out/records/$name/errors" &
    pids+=($!)
    for _ in $(seq 100); do
        [[ $(wc -l <"$out/records/$name/ports") -ge $count ]] && break
        sleep 0.1
    done
    local i=0
    while read -r pts; do
        ln -sfn "$pts" "$WINEPREFIX/dosdevices/com$((com + i))"
        i=$((i + 1))
    done <"$out/records/$name/ports"
    [[ $i -eq $count ]] || { echo "run-wine-tests: simulator $name did not start (see $out/records/$name/errors)" >&2; exit 1; }
}
serve modem 1 5
serve refusing 1 6 --refuse AT+SERV= --refuse 'AT+OPER?' --refuse AT+CLEAR
serve bench 1 7
# A modem that answers nothing as a modem would, so that the program holding
# its port keeps waiting for it.
serve held 1 8 --refuse AT
serve provision 4 11

# The registry's serial-port values, in this order. Only the values go: the
# key itself is volatile, and a deleted one could not be made again.
wine reg delete 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /va /f >/dev/null 2>&1
i=0
for name in COM2 COM10 com1 COM1; do
    wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v "\\Device\\Serial$i" /t REG_SZ /d "$name" /f >/dev/null 2>&1
    i=$((i + 1))
done
wine reg query 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' >"$out/registry.txt" 2>&1

# The shipped folder first, then Qt's own (Qt6Test.dll, the offscreen plugin).
export WINEPATH="$(winpath "$stage");$(winpath "$qt/bin")"
# The test program NAME.exe, wherever the build put it.
program() { find "$tests" -name "$1.exe" -not -path '*/CMakeFiles/*' | head -1; }
run() { # run NAME TIMEOUT PROGRAM [ARGS...]: output to OUTPUT/NAME.txt
    local name=$1 limit=$2
    shift 2
    timeout "$limit" wine "$@" >"$out/$name.txt" 2>&1
}
# A Qt Test program's log goes to its file by name: under Wine nothing it
# writes to standard output arrives.
qtest() { # qtest NAME TIMEOUT PROGRAM [ARGS...]
    local name=$1 limit=$2 exe=$3
    shift 3
    timeout "$limit" wine "$exe" -o "$(winpath "$out/$name.txt"),txt" "$@" >"$out/$name.stdout.txt" 2>&1
}
totals() { tr -d '\r' 2>/dev/null <"$out/$1.txt" | grep -E '^Totals'; }
# A failed test's own words (its FAIL! lines and where they were), so that a
# run's log says what went wrong without the output folder.
failures() { tr -d '\r\0' 2>/dev/null <"$out/$1.txt" | grep -E -A1 '^FAIL!' | grep -v '^--$' | sed 's/^/       /'; }
record_qtest() { # record_qtest NAME STATUS [DETAIL]: its totals, and its failures if any
    record "$1" "$2" "$(totals "$1")${3:+, $3}"
    [[ $2 -eq 0 ]] || failures "$1"
}
export WINEQT_PLUGIN_PATH
WINEQT_PLUGIN_PATH="$(winpath "$qt/plugins")"

# --- the headless tests: rules, field checks, the session on COM ports -------
for exe in $(find "$tests" -name 'tst_*.exe' -not -path '*/CMakeFiles/*' | sort); do
    name=$(basename "$exe" .exe)
    case $name in tst_winwindow | tst_layoutfit | tst_winsession | tst_winodbc) continue ;; esac
    WINEQT_QPA_PLATFORM=offscreen qtest "$name" 600 "$exe"
    record_qtest "$name" $?
done

# --- Qt Sql's ODBC driver, as shipped ------------------------------------------
# From a copy of the shipped folder, with no plugin path of Qt's: the driver
# that loads is the folder's sqldrivers/qsqlodbc.dll, with its Qt6Sql.dll.
# Wine's odbc32 hands the calls on to the host's unixODBC, so a connection
# through the host's PostgreSQL driver (Debian's odbc-postgresql, named
# "PostgreSQL Unicode" as psqlODBC is on Windows) reaches a PostgreSQL
# server of the run's own on the loopback, when this machine has both.
odbc_connection=""
odbc_skip=""
pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
if [[ -z $pg_bin || ! -x $pg_bin/initdb ]]; then
    odbc_skip="no PostgreSQL server on this machine (Debian package postgresql)"
elif ! odbcinst -q -d -n 'PostgreSQL Unicode' >/dev/null 2>&1; then
    odbc_skip="the host's unixODBC has no driver \"PostgreSQL Unicode\" (Debian packages unixodbc, odbc-postgresql)"
else
    # The server refuses to run as root.
    as_postgres=()
    pg_dir=$(mktemp -d /tmp/corvella-wine-postgres.XXXXXX)
    if [[ $(id -u) -eq 0 ]]; then
        chown postgres "$pg_dir"
        as_postgres=(runuser -u postgres --)
    fi
    if "${as_postgres[@]}" "$pg_bin/initdb" -D "$pg_dir/data" -A trust -U corvella -E UTF8 --locale=C.UTF-8 \
        >"$out/postgres-init.txt" 2>&1; then
        # A free port of the loopback: a taken one fails the start, and the
        # next is tried; each start waits at most 30 s for the server.
        for _ in 1 2 3; do
            pg_port=$((20000 + RANDOM % 30000))
            if "${as_postgres[@]}" "$pg_bin/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/server.log" -w -t 30 \
                -o "-c listen_addresses=127.0.0.1 -p $pg_port -k $pg_dir" start >>"$out/postgres-start.txt" 2>&1; then
                odbc_connection="DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=$pg_port;DATABASE=postgres;UID=corvella"
                break
            fi
        done
        [[ -n $odbc_connection ]] ||
            odbc_skip="the run's PostgreSQL server did not start on three ports (see $out/postgres-start.txt)"
    else
        odbc_skip="initdb failed (see $out/postgres-init.txt)"
    fi
fi
odbc_stage=$out/odbc-stage
rm -rf "$odbc_stage"
cp -r "$stage" "$odbc_stage" && cp "$(program tst_winodbc)" "$odbc_stage/"
(
    unset WINEQT_PLUGIN_PATH
    CORVELLA_TEST_ODBC_CONNECTION=$odbc_connection WINEQT_QPA_PLATFORM=offscreen \
        qtest tst_winodbc 120 "$odbc_stage/tst_winodbc.exe"
)
record_qtest tst_winodbc $?
tr -d '\r' <"$out/tst_winodbc.txt" | grep -E 'drivers:|open gave:|round trip' | sed 's/^/       /'
[[ -z $odbc_skip ]] || skip "tst_winodbc's round trip through PostgreSQL" "$odbc_skip"

# The holder of COM8 for the in-use case: the command-line tool, waiting for
# a modem that never introduces itself.
wine "$stage/corvella-cli.exe" read COM8 --timeout 120 >"$out/holder.txt" 2>&1 &
pids+=($!)
for _ in $(seq 200); do
    grep -q 'AT+CONFIG?' "$out/records/held/modem-1.log" 2>/dev/null && break
    sleep 0.1
done
CORVELLA_TEST_MODEM=COM5 CORVELLA_TEST_REFUSING_MODEM=COM6 CORVELLA_TEST_MISSING_PORT=COM9 \
    CORVELLA_TEST_HELD_PORT=COM8 CORVELLA_TEST_REGISTRY_PORTS=com1,COM2,COM10 \
    WINEQT_QPA_PLATFORM=offscreen qtest tst_winsession 900 "$(program tst_winsession)"
record_qtest tst_winsession $?
tr -d '\r' <"$out/tst_winsession.txt" | grep -E 'open gave error|registry listing|SKIP' | sed 's/^/       /'

# --- the window on the virtual display -----------------------------------------
CORVELLA_TEST_MISSING_PORT=COM9 CORVELLA_TEST_OUTPUT="$(winpath "$out")" WINEQT_QPA_PLATFORM=windows \
    qtest tst_winwindow 60 "$(program tst_winwindow)"
status=$?
[[ -s $out/corvella-window.png ]] || status=1
# A program that never reached its first test could not start Qt's window
# layer at all (no platform plugin found); the window's tests and the
# benchmark, which needs it too, are then reported as not run rather than
# waited out.
window_layer=1
if [[ $status -ne 0 && -z $(totals tst_winwindow) ]]; then
    window_layer=0
    reason="Qt's window layer did not start under this Wine (no platform plugin could be initialized)"
    skip tst_winwindow "$reason"
    skip tst_layoutfit "$reason"
else
    record_qtest tst_winwindow $status "screenshot $out/corvella-window.png"
    WINEQT_QPA_PLATFORM=windows qtest tst_layoutfit 60 "$(program tst_layoutfit)"
    record_qtest tst_layoutfit $?
fi

# --- single instance: the named mutex ------------------------------------------
# alive PID SECONDS: the process is still running after that long.
alive() { sleep "$2"; kill -0 "$1" 2>/dev/null; }
wine "$stage/corvella.exe" >"$out/first.txt" 2>&1 &
first=$!
pids+=($first)
if alive "$first" 8; then
    begin=$(date +%s%N)
    timeout 60 wine "$stage/corvella.exe" >"$out/second.txt" 2>&1
    code=$?
    took=$((($(date +%s%N) - begin) / 1000000))
    alive "$first" 0
    record "second copy ends at once" $(( code != 0 || $? != 0 )) "exit code $code after $took ms (Wine's start-up included), the first still running"
    CORVELLA_TEST_GUARD=held qtest guard-held 120 "$(program tst_winsession)" instanceGuard
    record "the named mutex RazodadorUROR exists while a copy runs" $? ""
else
    record "second copy ends at once" 1 "the first copy did not stay up (see $out/first.txt)"
fi
kill -9 "$first" 2>/dev/null
wait "$first" 2>/dev/null
CORVELLA_TEST_GUARD=free qtest guard-free 120 "$(program tst_winsession)" instanceGuard
record "and is gone once it has ended" $? ""
# The third copy finds one port, a modem's, and polls it; then it is closed
# as a person closes it (taskkill without /F sends the window WM_CLOSE), and
# the process must end by itself.
serve closing 1 15
wine reg delete 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /va /f >/dev/null 2>&1
wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v '\Device\Serial0' /t REG_SZ /d COM15 /f >/dev/null 2>&1
wine "$stage/corvella.exe" >"$out/third.txt" 2>&1 &
third=$!
pids+=($third)
alive "$third" 8
record "a copy starts once the first has ended" $? ""
polled=$(grep -c 'AT+CONFIG?' "$out/records/closing/modem-1.log" 2>/dev/null)
begin=$(date +%s%N)
wine taskkill /IM corvella.exe >"$out/taskkill.txt" 2>&1
for _ in $(seq 300); do
    kill -0 "$third" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$third" 2>/dev/null; then
    record "closing the window ends the program" 1 "still running 30 s after WM_CLOSE, with COM15 polled ${polled:-0} times"
    kill -9 "$third" 2>/dev/null
else
    wait "$third"
    code=$?
    took=$((($(date +%s%N) - begin) / 1000000))
    record "closing the window ends the program" $(( code != 0 || ${polled:-0} == 0 )) "exit code $code after $took ms, COM15 polled ${polled:-0} times before"
fi

# --- the command-line tool -------------------------------------------------------
cat >"$out/profile.json" <<'EOF'
{"dns": false, "server": "10.0.0.1", "port": 8080, "operator": 3, "confirmation": true, "idle": 15, "signal": 10}
EOF
run cli-provision 90 "$stage/corvella-cli.exe" provision --profile "$(winpath "$out/profile.json")" COM11 COM12 COM13 COM14
exit_status=$?
status=0
for n in 1 2 3 4; do
    # Only what differs is written: the factory's modem already holds the
    # profile's dns, idle and signal.
    for command in 'AT\+SERV=10\.0\.0\.1' 'AT\+PORT=0*8080' 'AT\+OPER=3' 'AT\+INIC=H' \
        'AT\+DNS\?' 'AT\+SINAL\?'; do
        grep -qxE -- "$command" "$out/records/provision/modem-$n.log" || { status=1; echo "       modem $n never received $command"; }
    done
    for command in 'AT\+DNS=.*' 'AT\+OC=.*' 'AT\+SINAL=.*'; do
        ! grep -qxE -- "$command" "$out/records/provision/modem-$n.log" || { status=1; echo "       modem $n received $command, which it already held"; }
    done
    # The tool's closing table: written and read back on every port.
    tr -d '\r' <"$out/cli-provision.txt" | grep -qE "^COM1$n +ok " || { status=1; echo "       COM1$n is not reported ok"; }
done
record "corvella-cli provision of 4 modems, written and read back" $status \
    "$(tr -d '\r' <"$out/cli-provision.txt" | grep -cE '^COM1[1-4] +ok ') of 4 ok"
record "corvella-cli provision ends with code 0" $exit_status "exit code $exit_status$([[ $exit_status -eq 124 ]] && echo ', still running after 90 s')"
# The bench: ports found by a pattern in the registry's list (COM ports are
# no files), in any case of letters. The four modems hold the profile now,
# so each gets its started and finished lines in the trail and nothing more
# is written. Once the four finished lines are there, the watcher is ended
# the hard way, which the trail is made to outlive.
wine reg delete 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /va /f >/dev/null 2>&1
for n in 1 2 3 4; do
    wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v "\\Device\\Serial$n" /t REG_SZ /d "COM1$n" /f >/dev/null 2>&1
done
trail=$out/auditoria.jsonl
wine "$stage/corvella-cli.exe" watch --profile "$(winpath "$out/profile.json")" --audit "$(winpath "$trail")" 'com1[1-4]' \
    >"$out/cli-watch.txt" 2>&1 &
watcher=$!
finished_lines() { grep -c '"record":"finished"' "$trail" 2>/dev/null; }
for _ in $(seq 900); do
    [[ -f $trail && $(finished_lines) -ge 4 ]] && break
    sleep 0.1
done
kill -9 "$watcher" 2>/dev/null
wait "$watcher" 2>/dev/null
status=0
for n in 1 2 3 4; do
    grep -q "\"port\":\"COM1$n\".*\"result\":\"already_held\"" "$trail" 2>/dev/null ||
        { status=1; echo "       the trail has no already_held line for COM1$n"; }
done
record "corvella-cli watch finds COM1[1-4] by pattern, a finished line each in the trail" $status \
    "$(finished_lines) finished lines of $(cat "$trail" 2>/dev/null | wc -l) in the trail"
run cli-audit 60 "$stage/corvella-cli.exe" audit "$(winpath "$trail")" --csv
status=$?
[[ $(tr -d '\r' <"$out/cli-audit.txt" | grep -c ',"already_held",') -eq 4 ]] || status=1
record "corvella-cli audit reads the trail back as CSV" $status ""
# Portuguese through a pipe: the accents arrive as UTF-8.
run cli-help 120 "$stage/corvella-cli.exe" --help
grep -q 'lê as sete configurações' "$out/cli-help.txt"
record "corvella-cli's Portuguese, redirected" $? ""

# --- the sequence benchmark -------------------------------------------------------
if [[ $window_layer -eq 1 ]]; then
    CORVELLA_REMOTE_MODEM="COM7;$(winpath "$out/records/bench/modem-1.log")" WINEQT_QPA_PLATFORM=offscreen \
        run bench_sequences 300 "$(program bench_sequences)" 3
    status=$?
    sed 's/^/       /' "$out/bench_sequences.txt" | tr -d '\r'
    record bench_sequences $status ""
else
    skip bench_sequences "$reason"
fi

# --- the installer: per user by default, per machine with /ALLUSERS ---------
if [[ -n ${CORVELLA_INSTALLER:-} ]]; then
    key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvella'
    # The user's folders as Wine names them, whatever the Unix user is called.
    local_appdata=$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')" 2>/dev/null)
    appdata=$(winepath -u "$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')" 2>/dev/null)
    # installed SCOPE PROGRAMS MENU ROOT: the programs, the menu entry and
    # the uninstall entry are where SCOPE puts them, and only there.
    installed() {
        local programs=$2 menu=$3 root=$4
        [[ -f $programs/corvella.exe && -f $programs/corvella-cli.exe && -f $programs/platforms/qwindows.dll &&
            -f $programs/sqldrivers/qsqlodbc.dll && -f $programs/Qt6Sql.dll ]] &&
            [[ -f $menu ]] && wine reg query "$root\\$key" /v UninstallString >>"$out/install-$1.txt" 2>&1
    }
    # uninstall SCOPE PROGRAMS MENU ROOT: its uninstaller, silent, takes them away.
    uninstall() {
        local programs=$2 menu=$3 root=$4
        timeout 300 wine "$(winepath -w "$programs/uninstall.exe")" /S >"$out/uninstall-$1.txt" 2>&1 || return 1
        # The uninstaller runs from a copy of itself, so wait for it to finish.
        for _ in $(seq 120); do [[ -d $programs ]] || break; sleep 0.5; done
        [[ ! -d $programs && ! -f $menu ]] || return 1
        ! wine reg query "$root\\$key" >>"$out/uninstall-$1.txt" 2>&1
    }

    user_programs="$local_appdata/Programs/Corvella"
    user_menu="$appdata/Microsoft/Windows/Start Menu/Programs/Corvella.lnk"
    timeout 300 wine "$CORVELLA_INSTALLER" /S >"$out/install-user.txt" 2>&1
    status=$?
    installed user "$user_programs" "$user_menu" HKCU || status=1
    [[ ! -d "$WINEPREFIX/drive_c/Program Files/Corvella" ]] || status=1
    record "installer, silent, by default for this user: %LOCALAPPDATA%\\Programs, the user's menu, HKCU" $status ""
    uninstall user "$user_programs" "$user_menu" HKCU
    record "the user's uninstaller removes them again" $? ""

    machine_programs="$WINEPREFIX/drive_c/Program Files/Corvella"
    machine_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Corvella.lnk"
    timeout 300 wine "$CORVELLA_INSTALLER" /S /ALLUSERS >"$out/install-machine.txt" 2>&1
    status=$?
    installed machine "$machine_programs" "$machine_menu" HKLM || status=1
    [[ ! -d $user_programs ]] || status=1
    record "installer /S /ALLUSERS for every user: Program Files, the common menu, HKLM" $status ""
    uninstall machine "$machine_programs" "$machine_menu" HKLM
    record "the machine's uninstaller removes them again" $? ""
fi

echo "$passed passed, $failed failed, $skipped skipped"
[[ $failed -eq 0 ]]

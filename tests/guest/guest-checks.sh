#!/bin/sh
# The checks run inside the test guest (scripts/guest-test.sh), as root, on
# the real serial drivers: two FTDI USB adapters (ftdi_sio) and a 16550
# (8250), each with a simulated modem behind it on the host. The host
# records what each port sent it (out/wire-*.log, every byte) and what each
# modem took as a command (out/sim/modem-N.log), and unplugs and plugs an
# adapter back when asked (out/ctl/N).
#
# Prints one line per check ("ok", "FAIL" or "expected to fail") and, at the
# end, the table of unplug moments. Exit 0 when every check passed or failed
# as expected, 1 otherwise.
set -u
build=$CORVELLA_BUILD
out=$CORVELLA_OUT
cli=$build/corvella-cli
lines=$CORVELLA_WORK/linesettings
runs=/tmp/runs
mkdir -p "$runs"
export LANG=C.UTF-8 NO_COLOR=1 HOME=/root XDG_RUNTIME_DIR=/tmp/xdg-root
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"

A=/dev/serial/by-id/usb-QEMU_QEMU_USB_SERIAL_CORVA1-if00-port0
B=/dev/serial/by-id/usb-QEMU_QEMU_USB_SERIAL_CORVB2-if00-port0
UART=/dev/ttyS1
wire_A=$out/wire-A.log
wire_B=$out/wire-B.log
wire_uart=$out/wire-uart.log
record_A=$out/sim/modem-1.log

# Checks whose fault is known and not mended on this branch yet: they run,
# and a failure is reported as expected. Empty once every fix is in.
EXPECTED_TO_FAIL=$(grep -v '^#' "$CORVELLA_TREE/tests/guest/expected-to-fail" | tr '\n' ' ')

passed=0
failed=0
expected=0
table=$runs/table
: >"$table"

now() { date +%s%3N; }
elapsed() { echo "$(($2 - $1)) ms"; }

# check NAME DETAIL CONDITION...: runs CONDITION, reports it under NAME.
check() {
    local name=$1 detail=$2
    shift 2
    if "$@"; then
        passed=$((passed + 1))
        case " $EXPECTED_TO_FAIL " in
        *" $name "*) echo "ok $name (listed as expected to fail: take it off the list)" ;;
        *) echo "ok $name" ;;
        esac
        return 0
    fi
    case " $EXPECTED_TO_FAIL " in
    *" $name "*)
        expected=$((expected + 1))
        echo "expected to fail $name: $detail"
        ;;
    *)
        failed=$((failed + 1))
        echo "FAIL $name: $detail"
        ;;
    esac
    return 1
}

# wait_for WHAT SECONDS CONDITION...: every wait is bounded and says what it
# waited for when it gives up.
wait_for() {
    local what=$1 limit
    limit=$(($(now) + $2 * 1000))
    shift 2
    while ! "$@"; do
        if [ "$(now)" -ge "$limit" ]; then
            echo "  (gave up waiting for $what)"
            return 1
        fi
        sleep 0.05
    done
    return 0
}

size_of() { stat -c %s "$1" 2>/dev/null || echo 0; }
# since FILE OFFSET: what FILE got after OFFSET bytes.
since() { tail -c +"$(($2 + 1))" "$1" 2>/dev/null; }
has_text() { grep -qF -- "$2" "$1" 2>/dev/null; }
grown() { [ "$(size_of "$1")" -gt "$2" ]; }
missing() { [ ! -e "$1" ]; }
present() { [ -e "$1" ]; }

# Plugging, done by the host on request: the answer comes back as N.done.
requests=0
host_does() { # unplug|plug A|B
    requests=$((requests + 1))
    echo "$1 $2" >"$out/ctl/$requests.tmp"
    mv "$out/ctl/$requests.tmp" "$out/ctl/$requests"
    wait_for "the host to $1 adapter $2" 20 present "$out/ctl/$requests.done"
}
unplug() { # A|B: returns once the host has pulled it out
    host_does unplug "$1"
    done_at=$(now)
}
plug() { # A|B: returns once the adapter is back under its by-id name
    host_does plug "$1"
    eval "link=\$$1"
    wait_for "$link to come back" 30 present "$link"
    udevadm settle --timeout=20
}

# start NAME COMMAND...: runs COMMAND in the background; its output goes to
# $runs/NAME.out and .err, its process id to .pid, its exit code to .rc and
# its end time to .end.
start() {
    local name=$1
    shift
    rm -f "$runs/$name".*
    now >"$runs/$name.start"
    (
        "$@" >"$runs/$name.out" 2>"$runs/$name.err" &
        echo $! >"$runs/$name.pid"
        wait $!
        echo $? >"$runs/$name.rc"
        now >"$runs/$name.end"
    ) &
    wait_for "$name to start" 5 present "$runs/$name.pid"
}
pid_of() { cat "$runs/$1.pid"; }
end_of() { cat "$runs/$1.end" 2>/dev/null || now; }
# A lost port is seen within a few seconds at any moment, even on an
# emulated machine: nothing waits for a reply that cannot come.
seen_in_time() { # NAME SINCE LIMIT_MS
    [ $(($(end_of "$1") - $2)) -le "$3" ]
}
ended() { [ -f "$runs/$1.end" ]; }
rc_of() { cat "$runs/$1.rc" 2>/dev/null || echo none; }
# finish NAME SECONDS: waits for NAME to end, at most SECONDS.
finish() { wait_for "$1 to end" "$2" ended "$1"; }
run() { # NAME SECONDS COMMAND...: start and finish
    local name=$1 limit=$2
    shift 2
    start "$name" "$@"
    finish "$name" "$limit"
}
said() { grep -hF -- "$2" "$runs/$1.out" "$runs/$1.err" >/dev/null 2>&1; }
first_error() { grep -h 'corvella-cli:' "$runs/$1.err" | head -1 | sed "s|$A|<A>|g; s|$B|<B>|g" | cut -c1-150; }

# The per-setting report of a JSON line against the bytes the port sent in
# the same run: a setting with not a byte of its command on the wire must be
# not_sent or already_held (the modem had its value), one with some of it
# must be neither. The piece after the last carriage return is the one
# command cut short by the unplug; a piece as short as "AT+" fits every
# setting, so it counts as part of the one setting the report says went out
# (and only when none did, of the first it fits, which is then a fault).
# Prints "key=sent/received ..." and returns 1 on the first disagreement.
setting_prefixes="dns:AT+DNS= server:AT+SERV= port:AT+PORT= operator:AT+OPER= confirmation:AT+INIC= idle:AT+OC= signal:AT+SINAL="
sent_of() { # JSON_FILE KEY
    jq -r --arg k "$2" '[.settings[]? | select(.key == $k) | .sent][0] // "none"' "$1" 2>/dev/null
}
report_against_wire() { # JSON_FILE WIRE_TEXT_FILE
    verdict=0
    summary=
    tail_piece=$(tr '\r' '\n' <"$2" | tail -n 1)
    [ -n "$(tail -c 1 "$2" | tr -d '\r')" ] || tail_piece=
    cut_key=
    if [ -n "$tail_piece" ]; then
        first_fit=
        for pair in $setting_prefixes; do
            key=${pair%%:*}
            prefix=${pair#*:}
            case $prefix in "$tail_piece"*) ;; *) continue ;; esac
            [ -n "$first_fit" ] || first_fit=$key
            case $(sent_of "$1" "$key") in
            not_sent | already_held | none) ;;
            *) if ! grep -qF -- "$prefix" "$2"; then cut_key=$key; fi ;;
            esac
        done
        [ -n "$cut_key" ] || cut_key=$first_fit
    fi
    for pair in $setting_prefixes; do
        key=${pair%%:*}
        prefix=${pair#*:}
        sent=$(sent_of "$1" "$key")
        received=none
        if grep -qF -- "$prefix" "$2"; then
            received=whole
        elif [ "$key" = "$cut_key" ]; then
            received=part
        fi
        summary="$summary $key=$sent/$received"
        case $sent/$received in
        not_sent/none | already_held/none | none/none) ;;
        not_sent/* | already_held/*) verdict=1 ;;
        */none) verdict=1 ;;
        esac
    done
    echo "${summary# }"
    return $verdict
}

# One row of the table: moment, what was said, exit code, report, time.
# The adapters' long names are shown as <A> and <B>.
row() { printf '%s | %s | %s | %s | %s\n' "$1" "$2" "$3" "$4" "$5" | sed "s|$A|<A>|g; s|$B|<B>|g" >>"$table"; }

echo "== the ports"
wait_for "both adapters' by-id names" 30 present "$A" && wait_for "adapter B" 5 present "$B"
udevadm settle --timeout=20
"$cli" ports >"$runs/ports.txt" 2>&1
"$cli" ports --json >"$runs/ports.json" 2>&1
cat "$runs/ports.txt"
order=$(jq -r .port "$runs/ports.json" | tr '\n' ' ')
check ports-order "listed: $order; wanted: the adapters first, then the computer's ports, without the console ttyS0" \
    [ "$order" = "/dev/ttyUSB0 /dev/ttyUSB1 /dev/ttyS1 " ]
check ports-by-id "the adapters' stable names, vendor and product: $(jq -c 'select(.vendor_id != null)' "$runs/ports.json" | tr '\n' ' ')" \
    [ "$(jq -r 'select(.vendor_id != null) | [.stable_path, .vendor_id, .product_id, .description, .manufacturer] | join(",")' "$runs/ports.json" | tr '\n' ' ' | sed 's/0x//g')" = \
    "$A,0403,6001,QEMU USB SERIAL,QEMU $B,0403,6001,QEMU USB SERIAL,QEMU " ]

echo "== read, write and provision over the drivers"
run read-usb 40 "$cli" read --json "$A"
check read-usb "exit $(rc_of read-usb): $(first_error read-usb)" [ "$(rc_of read-usb)" = 0 ]
run read-uart 40 "$cli" read --json "$UART"
check read-uart "exit $(rc_of read-uart): $(first_error read-uart)" [ "$(rc_of read-uart)" = 0 ]
from=$(size_of "$wire_A")
run write-usb 60 "$cli" write --json "$A" --set idle=31 --set port=1234
check write-usb "exit $(rc_of write-usb): $(first_error write-usb)" [ "$(rc_of write-usb)" = 0 ]
check write-usb-wire "the adapter's modem received no AT+OC=31" sh -c "tail -c +$((from + 1)) '$wire_A' | grep -qF 'AT+OC=31'"
echo '{"idle": 32, "signal": 14}' >"$runs/profile32.json"
run provision 80 "$cli" provision --json --profile "$runs/profile32.json" "$A" "$B"
check provision-two-adapters "exit $(rc_of provision): $(cat "$runs/provision.out")" \
    [ "$(rc_of provision)" = 0 -a "$(jq -r .result "$runs/provision.out" | tr '\n' ' ')" = "ok ok " ]

echo "== the modem lines and the line settings while the program has the port open"
usbmon_ready=false
mount -t debugfs debugfs /sys/kernel/debug 2>/dev/null
if modprobe usbmon && [ -e /sys/kernel/debug/usb/usbmon/0u ]; then
    cat /sys/kernel/debug/usb/usbmon/0u >"$runs/usbmon.txt" &
    usbmon_pid=$!
    usbmon_ready=true
fi
for port in "$A" "$UART"; do
    tag=$(basename "$(readlink -f "$port")")
    wire=$wire_A
    [ "$port" = "$UART" ] && wire=$wire_uart
    from=$(size_of "$wire")
    start "lines-$tag" "$cli" read "$port"
    wait_for "the program to poll $tag" 15 grown "$wire" "$from"
    settings=$("$lines" "$port")
    check "line-settings-$tag" "$settings" [ "$settings" = "speed=115200 bits=8 parity=none stop=1 rtscts=0 xonxoff=0" ]
    if [ "$port" = "$UART" ]; then
        # The 16550's modem control register, as the kernel holds it, read
        # without opening the port (which would raise the lines itself).
        mcr=$(grep "^1:" /proc/tty/driver/serial)
        check "dtr-rts-$tag" "$mcr" sh -c "echo '$mcr' | grep -q 'RTS|DTR'"
    elif $usbmon_ready; then
        # The adapter is told its lines by control requests (FTDI request 1,
        # modem control: bits 8 and 9 say which of DTR (bit 0) and RTS
        # (bit 1) the request sets): the last state they left.
        sleep 0.2
        dtr=0
        rts=0
        for value in $(awk '$3 == "S" && $4 ~ /^Co:/ && $5 == "s" && $6 == "40" && $7 == "01" { print $8 }' "$runs/usbmon.txt"); do
            [ $((0x$value & 256)) -ne 0 ] && dtr=$((0x$value & 1))
            [ $((0x$value & 512)) -ne 0 ] && rts=$(((0x$value & 2) / 2))
        done
        state="dtr=$dtr rts=$rts"
        check "dtr-rts-$tag" "adapter told $state" [ "$state" = "dtr=1 rts=1" ]
    else
        check "dtr-rts-$tag" "no usbmon in this kernel to see the adapter's control requests" false
    fi
    finish "lines-$tag" 40
done
$usbmon_ready && kill "$usbmon_pid"

echo "== unplugged at each moment, through the command line"
# Idle: the adapter is gone before the program starts.
unplug A
wait_for "the adapter's name to go" 10 missing "$A"
start idle "$cli" read --json "$A"
finish idle 20
check unplug-idle-exit "exit $(rc_of idle)" [ "$(rc_of idle)" = 4 ]
check unplug-idle-no-brltty "an adapter gone for long is no case for brltty: $(first_error idle)" sh -c "! grep -q brltty '$runs/idle.err'"
row idle "$(first_error idle)" "$(rc_of idle)" "-" "$(elapsed "$(cat "$runs/idle.start")" "$(end_of idle)") (the whole run)"
plug A

# read_unplugged MOMENT NAME WHAT TEXT LIMIT_MS [OPTION...]: a read of
# adapter A pulled out once TEXT went out on its wire. It ends with exit 4,
# without the brltty advice, within LIMIT_MS of the unplug.
read_unplugged() {
    local moment=$1 name=$2 what=$3 text=$4 limit_ms=$5
    shift 5
    from=$(size_of "$wire_A")
    start "$name" "$cli" read --json "$@" "$A"
    wait_for "$what" 25 sh -c "tail -c +$((from + 1)) '$wire_A' | grep -qF '$text'"
    unplug A
    finish "$name" 20
    check "unplug-$moment-exit" "exit $(rc_of "$name"): $(first_error "$name")" [ "$(rc_of "$name")" = 4 ]
    check "unplug-$moment-no-brltty" "$(first_error "$name")" sh -c "! grep -q brltty '$runs/$name.err'"
    check "unplug-$moment-seen" "ended $(elapsed "$done_at" "$(end_of "$name")") after the unplug, $limit_ms at most" \
        seen_in_time "$name" "$done_at" "$limit_ms"
    row "mid-$moment" "$(first_error "$name")" "$(rc_of "$name")" "-" "$(elapsed "$done_at" "$(end_of "$name")")"
    plug A
}
# Mid-poll: the program waits for the modem's banner. A port lost then is
# tried again until the modem's time is up (--timeout), as it may come back;
# or, when the banner came first, the read finds it gone.
read_unplugged poll poll "the first poll on the adapter" 'AT+CONFIG?' 8000 --timeout 5
# Mid-read: after the third query went out.
read_unplugged read midread "the third query of the read" 'AT+PORT?' 3000

# Mid-write: right after the modem took AT+PORT=, before the next command.
from=$(size_of "$wire_A")
from_record=$(size_of "$record_A")
start midwrite "$cli" write --json "$A" --set idle=41 --set port=4141 --set operator=2
wait_for "AT+PORT= to reach the modem" 40 sh -c "tail -c +$((from_record + 1)) '$record_A' | grep -qF 'AT+PORT=04141'"
unplug A
finish midwrite 20
since "$wire_A" "$from" >"$runs/midwrite.wire"
report=$(report_against_wire "$runs/midwrite.out" "$runs/midwrite.wire")
check unplug-write-exit "exit $(rc_of midwrite): $(first_error midwrite)" [ "$(rc_of midwrite)" = 4 ]
check unplug-write-report "report (sent/received on the wire): $report" report_against_wire "$runs/midwrite.out" "$runs/midwrite.wire"
check unplug-write-no-brltty "$(first_error midwrite)" sh -c "! grep -q brltty '$runs/midwrite.err'"
check unplug-write-seen "ended $(elapsed "$done_at" "$(end_of midwrite)") after the unplug" seen_in_time midwrite "$done_at" 3000
row mid-write "$(first_error midwrite)" "$(rc_of midwrite)" "$report" "$(elapsed "$done_at" "$(end_of midwrite)")"
plug A
run recovered 40 "$cli" read --json "$A"
check unplug-recovery "a read after plugging back: exit $(rc_of recovered)" [ "$(rc_of recovered)" = 0 ]

echo "== watch, by pattern and by name"
# A write sends only what differs: the port too differs from what every
# modem holds by now, so that the adapter's write has AT+PORT= and commands
# after it to be unplugged between.
echo '{"port": 5151, "idle": 51, "signal": 15}' >"$runs/profile51.json"
trail=$runs/trail.jsonl
from=$(size_of "$wire_A")
from_record=$(size_of "$record_A")
start watch "$cli" watch --profile "$runs/profile51.json" --audit "$trail" '/dev/serial/by-id/*' "$UART"
wait_for "watch to send AT+PORT= to the adapter's modem" 60 sh -c "tail -c +$((from_record + 1)) '$record_A' | grep -qF 'AT+PORT='"
unplug A
watch_unplugged_at=$done_at
wait_for "watch to report the adapter's failed write" 30 said watch "falhou (4)"
seen_at=$(now)
since "$wire_A" "$from" >"$runs/watch.wire"
wait_for "the trail's line for the adapter" 10 has_text "$trail" "CORVA1"
grep -F CORVA1 "$trail" | tail -n 1 >"$runs/watch-trail.json"
report=$(report_against_wire "$runs/watch-trail.json" "$runs/watch.wire")
check unplug-watch-trail "trail's report (sent/received on the wire): $report" report_against_wire "$runs/watch-trail.json" "$runs/watch.wire"
row mid-watch "$(grep -F CORVA1 "$runs/watch.out" | head -1 | cut -c1-150)" "trail: $(jq -r .exit_code "$runs/watch-trail.json")" "$report" "$(elapsed "$watch_unplugged_at" "$seen_at")"
plug A
wait_for "watch to provision the adapter plugged back" 60 sh -c "grep -F CORVA1 '$runs/watch.out' | grep -q 'gravado e conferido\|já estava com o perfil'"
check watch-pattern-replug "$(grep -F CORVA1 "$runs/watch.out" | tr '\n' ';')" sh -c "grep -F CORVA1 '$runs/watch.out' | grep -q 'gravado e conferido\|já estava com o perfil'"
wait_for "watch to provision adapter B and the 16550" 60 sh -c "grep -F CORVB2 '$runs/watch.out' | grep -q 'gravado\|já estava' && grep -F '$UART' '$runs/watch.out' | grep -q 'gravado\|já estava'"
check watch-name-uart "$(grep -F "$UART" "$runs/watch.out" | tr '\n' ';')" sh -c "grep -F '$UART' '$runs/watch.out' | grep -q 'gravado\|já estava'"
# Watching: the modem taken out while watch polls it.
unplug B
wait_for "watch to see adapter B go" 20 sh -c "grep -F CORVB2 '$runs/watch.out' | grep -q 'modem retirado'"
check watch-sees-removal "$(grep -F CORVB2 "$runs/watch.out" | tr '\n' ';')" sh -c "grep -F CORVB2 '$runs/watch.out' | grep -q 'modem retirado'"
row watching "$(grep -F CORVB2 "$runs/watch.out" | tail -1 | cut -c1-150)" "-" "-" "$(elapsed "$done_at" "$(now)") (at most)"
plug B
kill -INT "$(pid_of watch)"
finish watch 30
check watch-ends "exit $(rc_of watch) (8: one attachment failed), totals: $(grep total "$runs/watch.out")" [ "$(rc_of watch)" = 8 ]

echo "== as a user outside dialout, and a port in use"
echo "corvtest:x:4242:4242::/tmp:/bin/sh" >>/etc/passwd
echo "corvtest:x:4242:" >>/etc/group
echo "corvdial:x:4243:4243::/tmp:/bin/sh" >>/etc/passwd
echo "corvdial:x:4243:" >>/etc/group
dialout=$(getent group dialout | cut -d: -f3)
# The build tree may lie where these users cannot go (a clone in a 0700
# temporary folder): they run copies of the programs from a folder of ours.
others=$runs/bin
mkdir -p -m 0755 "$others"
cp "$cli" "$build/tests/guest_window_driver" "$others/"
chmod 0755 "$others/corvella-cli" "$others/guest_window_driver"
run nodialout 20 setpriv --reuid=4242 --regid=4242 --clear-groups env HOME=/tmp XDG_RUNTIME_DIR= "$others/corvella-cli" read "$A"
check no-dialout "exit $(rc_of nodialout): $(first_error nodialout)" sh -c "[ $(rc_of nodialout) = 4 ] && grep -q dialout '$runs/nodialout.err'"
row no-dialout "$(first_error nodialout)" "$(rc_of nodialout)" "-" "-"
from=$(size_of "$wire_A")
start holder setpriv --reuid=4243 --regid=4243 --groups="$dialout" env HOME=/tmp XDG_RUNTIME_DIR= "$others/corvella-cli" read "$A"
wait_for "the first program to poll the adapter" 15 grown "$wire_A" "$from"
run inuse 20 setpriv --reuid=4243 --regid=4243 --groups="$dialout" env HOME=/tmp XDG_RUNTIME_DIR= "$others/corvella-cli" read "$A"
check in-use "exit $(rc_of inuse): $(first_error inuse)" sh -c "[ $(rc_of inuse) = 4 ] && grep -q 'em uso' '$runs/inuse.err'"
row in-use "$(first_error inuse)" "$(rc_of inuse)" "-" "-"
finish holder 40

echo "== the window as it ships, offscreen"
export QT_QPA_PLATFORM=offscreen
commands=$runs/window.commands
: >"$commands"
tell_window() { echo "$1" >>"$commands"; }
# window_line_since KIND TIME: the first line of KIND (status, result) the
# window printed at or after TIME (this machine's clock, ms).
window_line_since() {
    awk -v t="$2" -v kind="$1" \
        '$1 >= t && $2 == kind { line = $0; sub(/^[0-9]+ [a-z]+ /, "", line); print $1 " " line; exit }' "$runs/window.out"
}
# window_says_since KIND TIME TEXT: a line of KIND at or after TIME holds TEXT.
window_says_since() {
    awk -v t="$2" -v kind="$1" -v text="$3" \
        '$1 >= t && $2 == kind && index($0, text) { found = 1; exit } END { exit !found }' "$runs/window.out"
}
# window_row MOMENT SINCE: the status and result the window showed after SINCE.
window_row() {
    said_status=$(window_line_since status "$2" | cut -d' ' -f2- | cut -c1-70)
    said_result=$(window_line_since result "$2")
    at=$(echo "$said_result" | cut -d' ' -f1)
    took=-
    [ -n "$at" ] && took="$((at - $2)) ms"
    row "$1" "status: $said_status; result: $(echo "$said_result" | cut -d' ' -f2- | cut -c1-70)" "-" "-" "$took"
}
from=$(size_of "$wire_A")
from_uart=$(size_of "$wire_uart")
start window "$build/tests/guest_window_driver" "$commands"
wait_for "the window to poll the adapter" 20 grown "$wire_A" "$from"
check window-opens-adapter "first port: $(grep -m1 ' port ' "$runs/window.out"); the adapter's modem got $(since "$wire_A" "$from" | tr '\r' ' ' | cut -c1-40); the 16550's: $(since "$wire_uart" "$from_uart" | tr '\r' ' ' | cut -c1-40)" \
    sh -c "grep -m1 ' port ' '$runs/window.out' | grep -q ttyUSB0 && tail -c +$((from + 1)) '$wire_A' | grep -qF 'AT+CONFIG?'"
wait_for "the window to recognise the modem" 20 sh -c "grep -q 'status Equipamento conectado' '$runs/window.out'"

# Mid-poll.
unplug A
window_unplugged=$done_at
wait_for "the window to say the adapter went" 10 window_says_since status "$window_unplugged" ""
alive_and_said() { [ ! -f "$runs/window.end" ] && window_says_since status "$1" ""; }
check window-unplug-poll "it said: $(window_line_since status "$window_unplugged")" alive_and_said "$window_unplugged"
window_row window-mid-poll "$window_unplugged"
from=$(size_of "$wire_A")
plugged_at=$(now)
plug A
wait_for "the window to recognise the modem plugged back" 30 window_says_since status "$plugged_at" "Equipamento conectado"
check window-recovers "after re-plug: $(window_line_since status "$plugged_at")" window_says_since status "$plugged_at" "Equipamento conectado"

# Mid-read and mid-send.
for step in read send; do
    button=btnReceberConf
    query='AT+PORT?'
    if [ $step = send ]; then
        # The fields hold what the modem holds once a read went through.
        read_at=$(now)
        tell_window "click btnReceberConf"
        wait_for "the window's read before the send" 30 window_says_since result "$read_at" "recebidas com sucesso"
        button=btnEnviarConf
        query='AT+PORT='
    fi
    from_record=$(size_of "$record_A")
    tell_window "click $button"
    wait_for "the window's $step to reach AT+PORT" 40 sh -c "tail -c +$((from_record + 1)) '$record_A' | grep -qF '$query'"
    unplug A
    at=$done_at
    wait_for "the window to show the $step's end" 15 window_says_since result "$at" ""
    check "window-unplug-$step" "it said: $(window_line_since result "$at")" window_says_since result "$at" ""
    wait_for "the window's status line after the $step" 10 window_says_since status "$at" ""
    window_row "window-mid-$step" "$at"
    plugged_at=$(now)
    plug A
    wait_for "the window to recognise the modem plugged back" 30 window_says_since status "$plugged_at" "Equipamento conectado"
    check "window-recovers-after-$step" "after re-plug: $(window_line_since status "$plugged_at")" window_says_since status "$plugged_at" "Equipamento conectado"
done

# Closed during a read: the read runs to its end, then the program ends.
from=$(size_of "$wire_A")
tell_window "click btnReceberConf"
wait_for "the window's read to reach AT+SERV?" 40 sh -c "tail -c +$((from + 1)) '$wire_A' | grep -qF 'AT+SERV?'"
closed_at=$(now)
tell_window close
finish window 40
check window-close-mid-read "exit $(rc_of window) after $(elapsed "$closed_at" "$(end_of window)"), said: $(window_line_since status "$closed_at"); the read went on to AT+SINAL?: $(since "$wire_A" "$from" | grep -cF 'AT+SINAL?')" \
    sh -c "[ '$(rc_of window)' = 0 ] && tail -c +$((from + 1)) '$wire_A' | grep -qF 'AT+SINAL?'"
row window-closed-mid-read "result: $(window_line_since result "$closed_at" | cut -d' ' -f2-)" "$(rc_of window)" "-" "$(elapsed "$closed_at" "$(end_of window)") to end"
[ -f "$runs/window.end" ] || kill "$(pid_of window)"
cp "$runs/window.out" "$out/window.out"

echo "== the window for a user outside dialout, and beside a program that holds the port"
# window_as UID GROUPS MOMENT WHAT KIND TEXT: the window started as that user
# shows TEXT in its KIND line (status, result), then is closed.
window_as() {
    local user=$1 groups=$2 moment=$3 what=$4 kind=$5 text=$6 started_at
    : >"$commands"
    started_at=$(now)
    start window setpriv --reuid="$user" --regid="$user" $groups env HOME=/tmp XDG_RUNTIME_DIR= \
        "$others/guest_window_driver" "$commands"
    wait_for "$what" 30 window_says_since "$kind" "$started_at" "$text"
    check "window-$moment" "it said: $(window_line_since status "$started_at"); $(window_line_since result "$started_at")" \
        window_says_since "$kind" "$started_at" "$text"
    row "window-$moment" "status: $(window_line_since status "$started_at" | cut -d' ' -f2-); result: $(window_line_since result "$started_at" | cut -d' ' -f2-)" "-" "-" "-"
    tell_window close
    finish window 20 || kill "$(pid_of window)"
}
window_as 4242 --clear-groups no-dialout "the window to report the port it may not open" result "Erro 13"
from=$(size_of "$wire_A")
start holder setpriv --reuid=4243 --regid=4243 --groups="$dialout" env HOME=/tmp XDG_RUNTIME_DIR= "$others/corvella-cli" read "$A"
wait_for "the command line to poll the adapter" 15 grown "$wire_A" "$from"
window_as 4243 --groups="$dialout" in-use "the window to say the port is in use" status "em uso!"
finish holder 40

echo "== a modem with its own USB interface: cdc_acm, through dummy_hcd and g_serial"
if modprobe dummy_hcd && modprobe g_serial && wait_for "/dev/ttyACM0" 20 present /dev/ttyACM0 && present /dev/ttyGS0; then
    udevadm settle --timeout=20
    mkdir -p "$runs/acm"
    "$build/corvella-modem-sim" --record "$runs/acm" >"$runs/acm.port" &
    acm_sim=$!
    wait_for "the guest's own simulated modem" 10 grown "$runs/acm.port" 0
    "$CORVELLA_WORK/ttybridge" /dev/ttyGS0 "$(head -n 1 "$runs/acm.port")" &
    bridge=$!
    "$cli" ports --json >"$runs/ports-acm.json" 2>&1
    order=$(jq -r .port "$runs/ports-acm.json" | tr '\n' ' ')
    # The gadget's own end, ttyGS0, is a serial port of this machine too.
    check ports-order-acm "listed: $order" [ "$order" = "/dev/ttyACM0 /dev/ttyUSB0 /dev/ttyUSB1 /dev/ttyGS0 /dev/ttyS1 " ]
    start lines-acm "$cli" read --json /dev/ttyACM0
    wait_for "the program to poll ttyACM0" 15 grown "$runs/acm/modem-1.log" 0
    settings=$("$lines" /dev/ttyACM0)
    check line-settings-ttyACM0 "$settings" [ "$settings" = "speed=115200 bits=8 parity=none stop=1 rtscts=0 xonxoff=0" ]
    finish lines-acm 40
    check read-acm "exit $(rc_of lines-acm): $(first_error lines-acm)" [ "$(rc_of lines-acm)" = 0 ]
    kill "$bridge" "$acm_sim"
else
    echo "cdc_acm: this kernel serves no USB gadget here (dummy_hcd, g_serial): not checked"
fi

echo
echo "== unplug moments"
echo "moment | what the program said | exit code | per setting: reported/received on the wire | until seen"
cat "$table"
echo
echo "guest checks: $passed passed, $failed failed, $expected failed as expected (${EXPECTED_TO_FAIL:-none listed})"
[ "$failed" -eq 0 ]

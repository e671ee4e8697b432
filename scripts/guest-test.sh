#!/usr/bin/env bash
# The programs against the real Linux serial drivers: a small virtual
# machine (QEMU) with an emulated FTDI USB serial adapter (two of them, the
# guest's ftdi_sio) and a 16550 UART (the guest's 8250), each wired to a
# simulated modem on a pseudo-terminal of this machine. The guest runs
# Debian's kernel with a small initramfs that mounts this machine's root
# read-only, with a writable layer in memory, so it runs this build tree, Qt
# and udev as they are here. tests/guest/guest-checks.sh runs in the guest
# and asks this script to unplug and plug the adapters back (QMP's
# device_del and device_add) at the moments it checks.
#
#   guest-test.sh [BUILD_DIR]      (build/release by default)
#
# Installs what it lacks (scripts/install-deps.sh --guest). Uses KVM where
# it really boots the guest, software emulation otherwise. Exits 0 when
# every check passed (or it could not run at all, said loudly), 1 otherwise.
set -uo pipefail
cd "$(dirname "$0")/.."
tree=$PWD
build=$(realpath -m "${1:-build/release}")
work=$build/guest
started=$SECONDS

skip() {
    echo "=================================================================="
    echo "REAL-DRIVER CHECKS NOT RUN: $*"
    echo "=================================================================="
    exit 0
}

[[ $(uname -s) == Linux && $(uname -m) == x86_64 ]] || skip "needs Linux on x86_64, this is $(uname -sm)"
if [[ $(id -u) -ne 0 ]] && ! command -v sudo >/dev/null; then
    skip "installing the guest's packages needs root or sudo"
fi
bash scripts/install-deps.sh --guest || skip "the guest's packages could not be installed (scripts/install-deps.sh --guest)"
for program in corvella-cli corvella-modem-sim tests/guest_window_driver; do
    [[ -x $build/$program ]] || skip "no $build/$program: build the tree first"
done

# The newest Debian kernel whose modules are installed beside it.
kernel=
for image in $(ls -v /boot/vmlinuz-* 2>/dev/null); do
    version=${image#/boot/vmlinuz-}
    [[ -r $image && -f /lib/modules/$version/modules.dep ]] && kernel=$version
done
[[ -n $kernel ]] || skip "no kernel in /boot with its modules in /lib/modules (package linux-image-amd64)"
echo "guest: kernel $kernel"

rm -rf "$work"
mkdir -p "$work/initramfs/bin" "$work/initramfs/modules" "$work/out/ctl" "$work/out/sim"
out=$work/out

# The initramfs: a static busybox, the modules that reach the host's root
# (virtio-pci, 9p over virtio, overlay) in the order they load, and /init.
cp /bin/busybox "$work/initramfs/bin/busybox"
cp tests/guest/initramfs-init "$work/initramfs/init"
for module in virtio_pci 9pnet_virtio 9p overlay; do
    modprobe -S "$kernel" --show-depends "$module" | awk '$1 == "insmod" { print $2 }'
done | awk '!seen[$0]++' | while read -r path; do
    cp "$path" "$work/initramfs/modules/"
    basename "$path"
done >"$work/initramfs/modules.list"
mkdir -p "$work/initramfs/"{proc,sys,dev}
(cd "$work/initramfs" && find . | cpio -o -H newc --quiet) >"$work/initramfs.cpio"

# The guest's helpers: one reads a port's line settings, one joins two
# terminals.
for helper in linesettings ttybridge; do
    c++ -O2 -o "$work/$helper" "tests/guest/$helper.cpp" || exit 1
done

# Three simulated modems: behind adapter A, adapter B and the 16550.
exec {sim_out}< <(exec "$build/corvella-modem-sim" --count 3 --record "$out/sim")
sim_pid=$!
ptys=()
for i in 1 2 3; do
    read -r -t 10 -u "$sim_out" pty || {
        echo "guest: the simulator printed no port $i within 10 s"
        exit 1
    }
    ptys+=("$pty")
done
echo "guest: modems on ${ptys[*]} (adapter A, adapter B, 16550)"

qemu_pid=
cleanup() {
    [[ -n $qemu_pid ]] && kill "$qemu_pid" 2>/dev/null
    kill "$sim_pid" 2>/dev/null
}
trap cleanup EXIT

# Adapter X is device ad-X on chardev usb-X, always at the same place of the
# bus with the same serial number, so that it comes back under the same
# /dev/serial/by-id name.
adapter_args() { # letter port
    echo "\"driver\": \"usb-serial\", \"id\": \"ad-$1\", \"chardev\": \"usb-$1\", \"serial\": \"CORV$1$2\", \"bus\": \"xhci.0\", \"port\": \"$2\""
}

start_guest() { # accel
    local accel=$1
    rm -f "$out/booted"
    coproc QEMU {
        exec qemu-system-x86_64 -accel "$accel" -smp 2 -m 1536 -nodefaults -no-reboot \
            -display none -monitor none -qmp stdio \
            -kernel "/boot/vmlinuz-$kernel" -initrd "$work/initramfs.cpio" \
            -append "console=ttyS0 panic=-1 quiet CORVELLA_TREE=$tree CORVELLA_BUILD=$build CORVELLA_WORK=$work CORVELLA_OUT=/run/corvella-out" \
            -chardev file,id=console,path="$work/console.log" -serial chardev:console \
            -chardev serial,id=uart,path="${ptys[2]}",logfile="$out/wire-uart.log" -serial chardev:uart \
            -device qemu-xhci,id=xhci \
            -chardev serial,id=usb-A,path="${ptys[0]}",logfile="$out/wire-A.log" \
            -device usb-serial,id=ad-A,chardev=usb-A,serial=CORVA1,bus=xhci.0,port=1 \
            -chardev serial,id=usb-B,path="${ptys[1]}",logfile="$out/wire-B.log" \
            -device usb-serial,id=ad-B,chardev=usb-B,serial=CORVB2,bus=xhci.0,port=2 \
            -fsdev local,id=root,path=/,security_model=none,readonly=on,multidevs=remap \
            -device virtio-9p-pci,fsdev=root,mount_tag=root \
            -fsdev local,id=out,path="$out",security_model=none,multidevs=remap \
            -device virtio-9p-pci,fsdev=out,mount_tag=out \
            2>"$work/qemu-$accel.err"
    }
    qemu_pid=$QEMU_PID
    qmp_in=${QEMU[1]}
    qmp_out=${QEMU[0]}
    qmp '{"execute": "qmp_capabilities"}' >/dev/null
}

# Sends one QMP command and prints its answer; events on the way are kept
# in the QMP log.
qmp() {
    local line
    echo "$1" >&"$qmp_in"
    echo "> $1" >>"$work/qmp.log"
    while read -r -t 20 -u "$qmp_out" line; do
        echo "< $line" >>"$work/qmp.log"
        case $line in
        *'"return"'* | *'"error"'*)
            echo "$line"
            return 0
            ;;
        esac
    done
    echo "QMP gave no answer to $1 within 20 s" | tee -a "$work/qmp.log"
    return 1
}

# Waits at most $1 s for the guest to say it is up; 1 when it is not.
wait_booted() {
    local deadline=$((SECONDS + $1))
    while ((SECONDS < deadline)); do
        [[ -f $out/booted ]] && return 0
        kill -0 "$qemu_pid" 2>/dev/null || return 1
        grep -qi 'emulation failure\|internal error' "$work/qemu-$accel.err" 2>/dev/null && return 1
        sleep 0.2
    done
    return 1
}

boot_started=$SECONDS
accel=tcg
if [[ -r /dev/kvm && -w /dev/kvm ]]; then
    accel=kvm
    # Under KVM the guest is up in a few seconds where it boots at all.
    start_guest kvm
    if ! wait_booted 20; then
        echo "guest: KVM did not boot the guest ($(grep -m1 -i 'error\|fail' "$work/qemu-kvm.err" || echo 'no sign of life within 20 s')); software emulation instead"
        kill "$qemu_pid" 2>/dev/null
        wait "$qemu_pid" 2>/dev/null
        accel=tcg
    fi
fi
if [[ $accel == tcg ]]; then
    boot_started=$SECONDS
    start_guest tcg
    if ! wait_booted 60; then
        echo "guest: the guest did not come up under software emulation within 60 s:"
        tail -20 "$work/console.log" "$work/qemu-tcg.err"
        exit 1
    fi
fi
echo "guest: up under $accel in $((SECONDS - boot_started)) s"

# The guest asks for a plug change by writing ctl/N (N from 1 on, each
# request once): "unplug A", "plug A". The answer ctl/N.done holds this
# machine's time of the change, in milliseconds.
served=1
deadline=$((SECONDS + 780))
status=
while ((SECONDS < deadline)); do
    if [[ -s $out/checks.status ]]; then
        status=$(cat "$out/checks.status")
        break
    fi
    if ! kill -0 "$qemu_pid" 2>/dev/null; then
        # The guest switches itself off right after writing its status: it
        # may have done both since the look above.
        [[ -s $out/checks.status ]] && status=$(cat "$out/checks.status")
        break
    fi
    if [[ -f $out/ctl/$served ]]; then
        read -r action letter <"$out/ctl/$served"
        case $action in
        unplug)
            qmp "{\"execute\": \"device_del\", \"arguments\": {\"id\": \"ad-$letter\"}}" >"$out/ctl/$served.answer"
            ;;
        plug)
            port=1
            [[ $letter == B ]] && port=2
            qmp "{\"execute\": \"device_add\", \"arguments\": {$(adapter_args "$letter" "$port")}}" >"$out/ctl/$served.answer"
            ;;
        esac
        date +%s%3N >"$out/ctl/$served.tmp"
        mv "$out/ctl/$served.tmp" "$out/ctl/$served.done"
        served=$((served + 1))
        continue
    fi
    sleep 0.05
done

cat "$out/checks.log" 2>/dev/null
if [[ -z $status ]]; then
    echo "guest: the checks did not end within 13 minutes, or the guest stopped; its console:"
    tail -30 "$work/console.log"
    status=1
fi
wait "$qemu_pid" 2>/dev/null
qemu_pid=
# The guest's console is its first serial port, ttyS0: the window must not
# have taken it for a modem.
if grep -qF 'AT+' "$work/console.log"; then
    if grep -qx window-spares-console tests/guest/expected-to-fail; then
        echo "expected to fail window-spares-console: the guest's console got modem commands"
    else
        echo "FAIL window-spares-console: the guest's console got modem commands"
        status=1
    fi
elif grep -qx window-spares-console tests/guest/expected-to-fail; then
    echo "ok window-spares-console (listed as expected to fail: take it off the list)"
else
    echo "ok window-spares-console"
fi
echo "guest: $accel, whole run $((SECONDS - started)) s"
exit "$status"

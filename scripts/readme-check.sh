#!/usr/bin/env bash
# Follows the README as a new user would, on a fresh minimal Debian 12
# (debootstrap's minbase, in a chroot): the ```sh blocks of README.md are run
# in order, as written, once as root and once as a user with sudo rights.
# A block that fails fails the check.
#
#   readme-check.sh [--as root|user|both] [--with-tests] [--keep]
#
# The source given to the fresh system is the committed HEAD, as a Git
# bundle (the README's "Getting the source" clones it); uncommitted changes
# are not part of the check. The chroot is made once and kept as a tarball
# under ~/.cache/corvella-readme-check, so a second run starts in seconds.
#
# An HTML comment right before a block (readers of the rendered README do
# not see it) says how the check takes it:
#   <!-- readme-check: skip REASON -->       not run (a real modem, a display)
#   <!-- readme-check: background -->        started and left running; the
#                                            rest of the run may use it
#   <!-- readme-check: until TEXT -->        runs until it prints TEXT (a
#                                            program that serves until
#                                            Ctrl+C), then 5 s more, and must
#                                            still be running then
#   <!-- readme-check: with-tests -->        run only with --with-tests
# Placeholders a reader replaces are replaced here: ADDRESS by the bundle.
#
# Needs root (or sudo): debootstrap, mounts and chroot. Every mount is made
# in a mount namespace of its own, so nothing is left mounted on the host.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

as=both
with_tests=false
keep=false
while (($#)); do
    case "$1" in
    --as)
        as=${2:?--as takes root, user or both}
        shift
        ;;
    --with-tests) with_tests=true ;;
    --keep) keep=true ;;
    *)
        echo "Usage: bash scripts/readme-check.sh [--as root|user|both] [--with-tests] [--keep]" >&2
        exit 2
        ;;
    esac
    shift
done
case "$as" in root | user | both) ;; *)
    echo "--as takes root, user or both" >&2
    exit 2
    ;;
esac

if [[ $(id -u) -ne 0 ]]; then
    exec sudo -E bash "$0" --as "$as" $($with_tests && echo --with-tests) $($keep && echo --keep)
fi

cache=${CORVELLA_README_CACHE:-$HOME/.cache/corvella-readme-check}
tarball=$cache/bookworm-minbase.tar.gz
mirror=${CORVELLA_DEBIAN_MIRROR:-http://deb.debian.org/debian}
mkdir -p "$cache"

need=()
command -v debootstrap >/dev/null || need+=(debootstrap)
command -v unshare >/dev/null || need+=(util-linux)
if ((${#need[@]})); then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

if [[ ! -s $tarball ]]; then
    echo "--- Making a minimal Debian 12 (once; kept in $tarball)"
    fresh=$(mktemp -d)
    debootstrap --variant=minbase bookworm "$fresh" "$mirror" >"$cache/debootstrap.log" 2>&1 || {
        tail -20 "$cache/debootstrap.log" >&2
        echo "FAIL: debootstrap could not make the system (log: $cache/debootstrap.log)" >&2
        exit 1
    }
    tar -C "$fresh" -czf "$tarball.part" . && mv "$tarball.part" "$tarball"
    rm -rf "$fresh"
fi

work=$(mktemp -d /var/tmp/corvella-readme-check.XXXXXX)
cleanup() { $keep || rm -rf "$work"; }
trap cleanup EXIT

[[ -z $(git status --porcelain --untracked-files=no) ]] ||
    echo "Note: uncommitted changes are not part of the check (it clones HEAD)."
# With the branch beside HEAD, the clone checks the branch out (not a
# detached HEAD), as a clone of a repository does.
git bundle create "$work/corvella.bundle" HEAD $(git symbolic-ref -q HEAD || true) 2>/dev/null

# The README's sh blocks, with how each one is taken, as one script per
# block: "NUMBER MODE ARGUMENT" lines in blocks.list, the block's text in
# block-NUMBER.sh.
mkdir -p "$work/blocks"
awk -v dir="$work/blocks" '
    /^<!-- readme-check: / {
        line = $0
        sub(/^<!-- readme-check: /, "", line); sub(/ *-->.*$/, "", line)
        mode = line; sub(/ .*/, "", mode)
        arg = line; if (arg == mode) arg = ""; else sub(/^[^ ]+ /, "", arg)
        next
    }
    /^```sh *$/ && !inside { inside = 1; n++; file = sprintf("%s/block-%02d.sh", dir, n); printf "" > file; next }
    /^```/ && inside {
        inside = 0; close(file)
        printf "%02d %s %s\n", n, (mode == "" ? "run" : mode), arg >> (dir "/blocks.list")
        mode = ""; arg = ""; next
    }
    inside { print > file; next }
    /^[^ \t]/ && !/^<!--/ { mode = ""; arg = "" }
' README.md
[[ -s $work/blocks/blocks.list ]] || {
    echo "FAIL: README.md has no \`\`\`sh block" >&2
    exit 1
}
sed -i "s#ADDRESS#/srv/corvella.bundle#g" "$work"/blocks/block-*.sh

# Runs inside the chroot, as the reader: each block in turn from the folder
# the README leaves the reader in (a block that cds moves the next ones).
cat >"$work/follow.sh" <<'FOLLOW'
#!/bin/bash
set -uo pipefail
blocks=/srv/blocks
here=$HOME
started=$(date +%s)
background=()
status=0
while read -r number mode arg; do
    block=$blocks/block-$number.sh
    case "$mode" in
    skip) echo "=== block $number skipped: $arg"; continue ;;
    with-tests) [[ ${WITH_TESTS:-false} == true ]] || { echo "=== block $number skipped: only with --with-tests"; continue; } ;;
    esac
    echo "=== block $number ($mode${arg:+ $arg}), in $here:"
    sed 's/^/    /' "$block"
    begin=$(date +%s)
    # Each block runs in one shell with the lines of the blocks before it
    # that set something (cd, variables) replayed first, as a reader's
    # terminal keeps them.
    script=$(mktemp)
    { echo "set -e"; echo "cd \"$here\""; cat /srv/state.sh 2>/dev/null; cat "$block";
      echo; echo "pwd > /srv/here.$number"; grep -E '^(export |[A-Z_]+=)' "$block" >> /srv/state.sh || true; } > "$script"
    case "$mode" in
    background)
        setsid bash "$script" > "/srv/out.$number" 2>&1 &
        background+=($!)
        sleep 3
        kill -0 $! 2>/dev/null || { echo "FAIL: block $number ended at once:"; cat "/srv/out.$number"; status=1; break; }
        ;;
    until)
        setsid bash "$script" > "/srv/out.$number" 2>&1 &
        pid=$!
        while kill -0 $pid 2>/dev/null && ! grep -qF -- "$arg" "/srv/out.$number"; do sleep 1; done
        sleep 5
        if kill -0 $pid 2>/dev/null; then
            kill -TERM -- -$pid 2>/dev/null; wait $pid 2>/dev/null
            tail -8 "/srv/out.$number"
        else
            cat "/srv/out.$number"; echo "FAIL: block $number ended instead of running"; status=1; break
        fi
        ;;
    *)
        if ! bash "$script"; then echo "FAIL: block $number failed"; status=1; break; fi
        ;;
    esac
    [[ -f /srv/here.$number ]] && here=$(cat /srv/here.$number)
    echo "=== block $number took $(( $(date +%s) - begin )) s"
    rm -f "$script"
done < "$blocks/blocks.list"
for pid in "${background[@]}"; do kill -TERM -- "-$pid" 2>/dev/null; done
wait 2>/dev/null
echo "=== total $(( $(date +%s) - started )) s as $(id -un)"
exit $status
FOLLOW

# One fresh system per reader: root, then a user with sudo rights.
follow_as() {
    local who=$1 root=$work/root-$1
    mkdir -p "$root"
    tar -C "$root" -xzf "$tarball"
    # The system's top folder, as any system has it (the tarball's may come
    # from a private temporary folder).
    chmod 755 "$root"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    mkdir -p "$root/srv"
    cp -r "$work/blocks" "$root/srv/blocks"
    cp "$work/corvella.bundle" "$work/follow.sh" "$root/srv/"
    chmod -R a+rwX "$root/srv"
    local run="bash /srv/follow.sh"
    if [[ $who == user ]]; then
        # A fresh Debian 12 installed with a user who has sudo rights.
        chroot "$root" /bin/bash -c '
            export DEBIAN_FRONTEND=noninteractive
            apt-get update -qq && apt-get install -y -qq --no-install-recommends sudo >/dev/null &&
            useradd -m -s /bin/bash -G sudo tecnico &&
            echo "tecnico ALL=(ALL) NOPASSWD: ALL" > /etc/sudoers.d/tecnico' || return 1
        run="runuser -l tecnico -c 'WITH_TESTS=$with_tests bash /srv/follow.sh'"
    fi
    echo "--- Following the README as $who in a fresh minimal Debian 12"
    unshare --mount --propagation private --pid --fork bash -c '
        set -e
        root=$1 run=$2
        mount -t proc proc "$root/proc"
        mount -t sysfs sys "$root/sys"
        mount -t tmpfs -o mode=755 dev "$root/dev"
        for node in "null 1 3" "zero 1 5" "full 1 7" "random 1 8" "urandom 1 9" "tty 5 0"; do
            set -- $node; mknod -m 666 "$root/dev/$1" c "$2" "$3"
        done
        mkdir -p "$root/dev/pts" "$root/dev/shm"
        mount -t devpts -o newinstance,ptmxmode=0666,mode=620,gid=5 devpts "$root/dev/pts"
        ln -s pts/ptmx "$root/dev/ptmx"
        ln -s /proc/self/fd "$root/dev/fd"
        mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
        mount -t tmpfs -o mode=755 run "$root/run"
        mkdir -p "$root/run/lock" && chmod 1777 "$root/run/lock"
        exec chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            LANG=C.UTF-8 TERM=dumb WITH_TESTS='"$with_tests"' /bin/bash -c "$run"
    ' _ "$root" "$run"
}

status=0
begin=$(date +%s)
for who in root user; do
    [[ $as == both || $as == "$who" ]] || continue
    t0=$(date +%s)
    follow_as "$who" > >(tee "$work/$who.log" | sed -u "s/^/[$who] /") 2>&1 || status=1
    sleep 1
    echo "--- As $who: $(($(date +%s) - t0)) s in all"
    cp "$work/$who.log" "$cache/last-$who.log"
done
echo "--- readme-check: $( ((status)) && echo FAILED || echo passed) in $(($(date +%s) - begin)) s (logs: $cache/last-*.log)"
exit $status

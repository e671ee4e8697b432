#!/bin/sh
# The test guest's own start, as its first process, on the host's root seen
# through a writable layer in memory: the system's folders, udev for the
# device permissions and the /dev/serial/by-id names, then the checks. Their
# results go to the folder the host shares as "out"; the guest then switches
# itself off.
PATH=/usr/sbin:/usr/bin:/sbin:/bin
export PATH
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mkdir -p /dev/pts /dev/shm
mount -t devpts -o gid=5,mode=620,ptmxmode=666 devpts /dev/pts
mount -t tmpfs -o mode=1777 tmpfs /dev/shm
mount -t tmpfs -o mode=0755 run /run
# /tmp stays the host's, seen through the layer in memory: the tree under
# test may be there.
mkdir -p /run/lock /run/udev "$CORVELLA_OUT"
chmod 1777 /run/lock
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 out "$CORVELLA_OUT"
echo "guest: up at $(cut -d' ' -f1 /proc/uptime) s" | tee "$CORVELLA_OUT/booted"

/lib/systemd/systemd-udevd --daemon
udevadm trigger --action=add
udevadm settle --timeout=60 || echo "guest: udev still busy after 60 s"
echo "guest: udev settled at $(cut -d' ' -f1 /proc/uptime) s"

sh "$CORVELLA_TREE/tests/guest/guest-checks.sh" >"$CORVELLA_OUT/checks.log" 2>&1
# Written whole under another name and then renamed, so that the host never
# reads a status file that is there but still empty.
echo $? >"$CORVELLA_OUT/checks.status.new"
sync
mv "$CORVELLA_OUT/checks.status.new" "$CORVELLA_OUT/checks.status"
sync
echo o >/proc/sysrq-trigger
sleep 60

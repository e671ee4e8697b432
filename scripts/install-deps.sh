#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need,
# only those that are missing. Needs root (or sudo) when something is missing.
#
#   install-deps.sh [--build-only | --run-only] [--display] [--extra-fonts]
#                   [--guest]
#
# --build-only: just what building the programs, their manual pages and the
# Debian package takes (a compiler, CMake, Qt, the packaging tools); the
# package itself then brings what the programs need to run.
# --run-only: that and what running the programs from the build tree takes
# (Qt's display plugins, the fonts, the SVG plugin), none of the test tools.
set -euo pipefail

# Building the programs and the package: cpack's dependency scan needs
# dpkg-shlibdeps (dpkg-dev) and file.
build_packages=(
    g++ cmake ninja-build
    qt6-base-dev qt6-serialport-dev libgl-dev
    dpkg-dev file
)
# Running the programs from the build tree, as the tests do: the package's
# own dependencies, which apt would otherwise bring with it.
run_packages=(
    qt6-qpa-plugins
    fonts-dejavu-core fonts-liberation2
    # The window's icon is an SVG: Qt's SVG image and icon-engine plugins.
    libqt6svg6
    # A bench's trail forwarded to a PostgreSQL server: Qt's PostgreSQL
    # driver, and its ODBC driver with PostgreSQL's ODBC driver.
    libqt6sql6-psql libqt6sql6-odbc unixodbc odbc-postgresql
)
test_packages=(
    # The package test: the checkers of the desktop entry and the AppStream
    # metainfo, and man for the manual pages.
    desktop-file-utils appstream man-db
    # The package test finds the packages that hold the window's fonts.
    fontconfig
    # The fuzz targets: clang with libFuzzer and the sanitizers.
    clang libclang-rt-14-dev
    tmux # the command line's progress test: a terminal of a given width
    # The tests in Portuguese and in Latin-1 make their own locales with
    # localedef from these sources; they bring the C library's messages in
    # Portuguese (libc-l10n) with them.
    locales
    # The store's tests start a PostgreSQL server of their own (initdb and
    # pg_ctl), with a certificate made by openssl; in a network of their
    # own, whose loopback ip takes down to leave a bench's connection
    # unanswered, as a pulled cable does.
    postgresql openssl iproute2
)

build_only=false
run_only=false
extra=()
for option in "$@"; do
    case "$option" in
    --build-only) build_only=true ;;
    --run-only) run_only=true ;;
    # Only the run command shows a real window.
    --display) extra+=(xvfb xauth) ;;
    # The test command adds many of the usual desktop and document fonts, so
    # the suite shows that the window's look does not depend on which other
    # fonts a machine has.
    --extra-fonts) extra+=(fonts-noto-mono fonts-noto-core fonts-urw-base35) ;;
    # The real-driver run (scripts/guest-test.sh): a virtual machine with an
    # emulated USB serial adapter and a 16550, Debian's kernel and its
    # modules, a static busybox for the guest's first minute, cpio to pack
    # it, udev for the device permissions and the by-id names, and jq to read
    # the programs' JSON there.
    --guest) extra+=(qemu-system-x86 linux-image-amd64 busybox-static cpio kmod udev jq) ;;
    *)
        echo "Unknown option: $option" >&2
        exit 2
        ;;
    esac
done

packages=("${build_packages[@]}")
if $run_only; then
    packages+=("${run_packages[@]}")
elif ! $build_only; then
    packages+=("${run_packages[@]}" "${test_packages[@]}")
fi
packages+=("${extra[@]}")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
        --no-install-recommends "${missing[@]}"
fi

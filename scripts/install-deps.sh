#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need,
# only those that are missing. Needs root (or sudo) when something is missing.
set -euo pipefail

packages=(
    g++ cmake ninja-build
    qt6-base-dev qt6-serialport-dev qt6-qpa-plugins
    libgl-dev
    fonts-dejavu-core fonts-liberation2
    # The window's icon is an SVG: Qt's SVG image and icon-engine plugins.
    libqt6svg6
    # The package test: cpack's dependency scan (dpkg-shlibdeps, file), the
    # checkers of the desktop entry and the AppStream metainfo, and man for
    # the manual pages.
    dpkg-dev file desktop-file-utils appstream man-db
    # The fuzz targets: clang with libFuzzer and the sanitizers.
    clang libclang-rt-14-dev
    tmux # the command line's progress test: a terminal of a given width
)
for option in "$@"; do
    case "$option" in
    # Only the run command shows a real window.
    --display) packages+=(xvfb xauth) ;;
    # The test command adds many of the usual desktop and document fonts, so
    # the suite shows that the window's look does not depend on which other
    # fonts a machine has.
    --extra-fonts) packages+=(fonts-noto-mono fonts-noto-core fonts-urw-base35) ;;
    *)
        echo "Unknown option: $option" >&2
        exit 2
        ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

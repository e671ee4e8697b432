#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need,
# only those that are missing. Needs root (or sudo) when something is missing.
set -euo pipefail

packages=(
    g++ cmake ninja-build
    qt6-base-dev qt6-serialport-dev qt6-qpa-plugins
    libgl-dev
    fonts-dejavu-core fonts-liberation2
    clang libclang-rt-14-dev
)
# Only the run command shows a real window.
if [[ "${1:-}" == "--display" ]]; then
    packages+=(xvfb xauth)
fi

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

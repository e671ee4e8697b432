#!/usr/bin/env bash
# Builds the program and runs corvella-demo, whose port list offers a
# built-in simulated modem first, so it works without hardware. Without a
# display it starts a virtual one.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --display
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j2 --target corvella corvella-demo corvella-modem-sim
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    exec build/release/corvella-demo
else
    echo "No display found: running on a virtual display (Xvfb)."
    exec xvfb-run -a build/release/corvella-demo
fi

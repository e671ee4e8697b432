#!/usr/bin/env bash
# Builds everything and runs the whole test suite plainly, then each fuzz
# target for a short while (scripts/fuzz.sh), then the suite again with
# AddressSanitizer and UndefinedBehaviorSanitizer, so that a test runner's
# summary closes the output. It installs extra fonts too, to run the suite
# on a machine with many fonts. After the release suite, the release build
# runs against the real Linux serial drivers (scripts/guest-test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --extra-fonts

# Compiling takes a core per job. The tests mostly wait on the simulated
# modem's real timing (the long programs are split into several entries,
# tests/CMakeLists.txt), so many more of them than cores run at once: at 16
# at once either suite used under a quarter of two cores.
build_jobs=2
test_jobs=16
# A compiler cache, where the machine has one, makes a second run of this
# command (or a second clone on the same machine) compile only what changed.
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR=$PWD
fi
run_suite() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@"
    cmake --build "$dir" -j"$build_jobs"
    (cd "$dir" && ctest --output-on-failure -j"$test_jobs")
}

# Both suites build in unity mode: each library's sources compile as one
# unit, which takes about a quarter less compiler time. The Windows build
# (scripts/build-windows.sh) compiles file by file, so a missing include
# still shows there.
run_suite build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=ON
# The release build against the real serial drivers, in a virtual machine
# (about 5 minutes under software emulation on two cores).
bash scripts/guest-test.sh build/release
bash scripts/fuzz.sh 20
run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DCORVELLA_SANITIZE=ON -DCMAKE_UNITY_BUILD=ON

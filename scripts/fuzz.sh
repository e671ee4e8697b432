#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for the given number of seconds
# (default 20), one after the other, starting from the committed seeds in
# fuzz/corpus/<target>. Inputs the fuzzer finds worth keeping go to
# build/fuzz/corpus/<target>; a failing input is saved in build/fuzz/.
#
#   bash scripts/fuzz.sh [seconds] [target...]
#
# Qt's own code has no frame pointers, so AddressSanitizer records a new
# allocation stack for many calls into it and a run's resident memory climbs
# (about 1 GB in five minutes for fuzz_replies; the live heap stays flat).
# For runs much longer than that, add ASAN_OPTIONS=malloc_context_size=0.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

seconds=${1:-20}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(numbers server replies profile)

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DCORVELLA_FUZZ=ON
cmake --build build/fuzz -j2

for t in "${targets[@]}"; do
    mkdir -p "build/fuzz/corpus/$t"
    echo "== fuzz_$t for ${seconds} s"
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "build/fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="build/fuzz/fuzz_$t-" "build/fuzz/corpus/$t" "fuzz/corpus/$t"
done

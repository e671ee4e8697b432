#!/usr/bin/env bash
# The layer check catches what it is there to catch: in a copy of the
# sources, an include of the command line's terminal code planted in the
# station and one of the command line planted in the window each fail it,
# and so does code below the front ends that writes to the standard
# streams, each named by file and line; the copy as it was passes.
#
#   tst_layers_planted.sh <tests-dir> <src-dir> [<qt-include-dir>]
set -uo pipefail

tests=${1:?usage: tst_layers_planted.sh <tests-dir> <src-dir> [<qt-include-dir>]}
src=${2:?usage: tst_layers_planted.sh <tests-dir> <src-dir> [<qt-include-dir>]}
qt_include=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() {
    bash "$tests/tst_layers.sh" "$work/src" $qt_include >"$work/out" 2>&1
}

fail() {
    echo "FAIL: $1"
    sed 's/^/    /' "$work/out"
    failures=$((failures + 1))
}

cp -r "$src" "$work/src"
if ! check; then
    fail "the copy as it was does not pass"
fi

# The planted files go in the folders whether or not they hold code yet.
plant() {
    local file=$1 include=$2
    mkdir -p "$(dirname "$work/src/$file")"
    printf '// planted\n#include "%s"\n' "$include" >"$work/src/$file"
}

while IFS='|' read -r file include expected; do
    rm -rf "$work/src"
    cp -r "$src" "$work/src"
    plant "$file" "$include"
    if check; then
        fail "$file including \"$include\" passed"
    elif ! grep -qF "$file:2: $expected" "$work/out"; then
        fail "$file including \"$include\" was not named as expected ($expected)"
    else
        echo "caught: $file including \"$include\""
    fi
done <<'CASES'
station/planted.cpp|cli/terminal.h|the command line's header "cli/terminal.h" (terminal code) outside the command line's folder
station/planted.cpp|cli/outputstreams.h|the command line's header "cli/outputstreams.h" (terminal code) outside the command line's folder
station/planted.h|../cli/runjobs.h|the command line's header "../cli/runjobs.h" (terminal code) outside the command line's folder
station/planted.cpp|terminal.h|the command line's header "terminal.h" (terminal code) outside the command line's folder
shell/planted.cpp|cli/commands.h|the command line's header "cli/commands.h" (terminal code) outside the command line's folder
cli/planted.cpp|shell/uPrincipal.h|the window's header "shell/uPrincipal.h" outside the window's folder
provisioning/planted.cpp|station/watcher.h|"station/watcher.h" is from station/; provisioning/ includes only from: provisioning profile text session link rules
text/planted.cpp|profile/profile.h|"profile/profile.h" is from profile/; text/ includes only from: text rules
CASES

# Code that writes to the standard streams, planted on the second line of a
# file below the front ends; a comment that names them is no use of them.
while IFS='|' read -r file code expected; do
    rm -rf "$work/src"
    cp -r "$src" "$work/src"
    mkdir -p "$(dirname "$work/src/$file")"
    printf '// planted\n%s\n' "$code" >"$work/src/$file"
    if [[ -z $expected ]]; then
        if ! check; then
            fail "$file holding \"$code\" did not pass"
        else
            echo "passed: $file holding \"$code\""
        fi
    elif check; then
        fail "$file holding \"$code\" passed"
    elif ! grep -qF "$file:2: $expected" "$work/out"; then
        fail "$file holding \"$code\" was not named as expected ($expected)"
    else
        echo "caught: $file holding \"$code\""
    fi
done <<'CASES'
station/planted.cpp|void Say() { std::fputs("x", stdout); }|writes to the standard streams (fputs); below the front ends, what a layer says goes up to a front end
provisioning/planted.cpp|void Say() { std::cerr << "x"; }|writes to the standard streams (std::cerr); below the front ends, what a layer says goes up to a front end
session/planted.cpp|void Say() { printf("x"); }|writes to the standard streams (printf); below the front ends, what a layer says goes up to a front end
station/planted.h|int stdout_lines = 0; // not stdout itself|
cli/planted.cpp|void Say() { std::fputs("x", stdout); }|
CASES

if ((failures > 0)); then
    echo "$failures planted case(s) not caught"
    exit 1
fi
echo "every planted include was caught"

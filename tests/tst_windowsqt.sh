#!/usr/bin/env bash
# How scripts/windows-qt.sh fills an empty Qt-for-Windows cache: from the
# prebuilt archive when its checksum is the expected one, never from a
# damaged one, from source when there is no archive for this compiler or
# when asked to. The MinGW-w64 compiler is a stand-in that only tells its
# version, so the test runs on any machine and builds nothing; the source
# build itself is seen through --dry-run.
#
#   tst_windowsqt.sh <source-dir>
set -uo pipefail

src=${1:?usage: tst_windowsqt.sh <source-dir>}
script=$src/scripts/windows-qt.sh
shipped=$src/../shared/third_party/qt-6.4.2-windows-x64-mingw-gcc12-posix.tar.xz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passed=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() {
    echo "PASS: $*"
    passed=$((passed + 1))
}

# A compiler of the given version on the PATH, and nothing else of MinGW's.
compiler() {
    mkdir -p "$work/bin-$1"
    printf '#!/bin/sh\necho %s\n' "$1" >"$work/bin-$1/x86_64-w64-mingw32-g++-posix"
    chmod +x "$work/bin-$1/x86_64-w64-mingw32-g++-posix"
    echo "$work/bin-$1"
}
gcc12=$(compiler 12-posix)
gcc13=$(compiler 13-posix)

# Runs the script with an empty cache of its own; prints its standard
# output, then its standard error, then "exit N".
run() {
    local bin=$1
    shift
    local cache
    cache=$(mktemp -d "$work/cache.XXXXXX")
    env PATH="$bin:$PATH" CORVELLA_WIN_CACHE="$cache" "$@" 2>"$work/stderr"
    local code=$?
    cat "$work/stderr"
    echo "exit $code"
    if [[ -n $(ls -A "$cache") && " $* " == *" --dry-run "* ]]; then
        echo "the dry run wrote into the cache: $(ls -A "$cache")"
    fi
}

# expect NAME PATTERN... -- COMMAND: every pattern (grep -E) is in the output.
expect() {
    local name=$1
    shift
    local patterns=()
    while [[ $1 != -- ]]; do
        patterns+=("$1")
        shift
    done
    shift
    local output
    output=$("$@")
    for pattern in "${patterns[@]}"; do
        if ! grep -qE -- "$pattern" <<<"$output"; then
            fail "$name: no line matching '$pattern' in:"
            sed 's/^/    /' <<<"$output"
            return
        fi
    done
    if grep -q "the dry run wrote" <<<"$output"; then
        fail "$name: $(grep 'the dry run wrote' <<<"$output")"
        return
    fi
    pass "$name"
}

# A file in the archive's place whose checksum is not the expected one.
printf 'not Qt\n' >"$work/damaged.tar.xz"

expect "no archive: built from source" \
    '^source: would build Qt 6\.4\.2 from source' 'no prebuilt archive at .*missing\.tar\.xz' '^exit 0$' -- \
    run "$gcc12" CORVELLA_QT_ARCHIVE="$work/missing.tar.xz" bash "$script" --dry-run
expect "damaged archive refused, in a dry run" \
    'sha256 [0-9a-f]{64}, not the expected 9d6d36fc' 'it is not used' '--from-source' '^exit 1$' -- \
    run "$gcc12" CORVELLA_QT_ARCHIVE="$work/damaged.tar.xz" bash "$script" --dry-run
# Without --dry-run too: the refusal comes before any build, so this ends
# at once instead of spending an hour compiling Qt.
expect "damaged archive refused, never rebuilt silently" \
    'not the expected 9d6d36fc' '^exit 1$' -- \
    run "$gcc12" CORVELLA_QT_ARCHIVE="$work/damaged.tar.xz" timeout 60 bash "$script"
expect "--from-source passes the archive by" \
    '^source: .*asked for with --from-source' '^exit 0$' -- \
    run "$gcc12" CORVELLA_QT_ARCHIVE="$work/damaged.tar.xz" bash "$script" --dry-run --from-source
expect "unknown option named" \
    'unknown option --fast' '^exit 1$' -- \
    run "$gcc12" bash "$script" --fast

if [[ -r $shipped ]]; then
    expect "shipped archive taken" \
        "^archive: would unpack .*qt-6\.4\.2-windows-x64-mingw-gcc12-posix\.tar\.xz \(sha256 matches\)" '^exit 0$' -- \
        run "$gcc12" bash "$script" --dry-run
    expect "an archive for another compiler is not used" \
        '^source: .*no prebuilt archive is known for the compiler version 13-posix' '^exit 0$' -- \
        run "$gcc13" CORVELLA_QT_ARCHIVE="$shipped" bash "$script" --dry-run
    # The real thing: an empty cache filled from the archive, whole and
    # stamped, so that --cached-only then finds it.
    cache="$work/filled"
    if output=$(env PATH="$gcc12:$PATH" CORVELLA_WIN_CACHE="$cache" timeout 300 bash "$script" 2>&1) &&
        [[ $(tail -1 <<<"$output") == "$cache/qt-6.4.2-mingw-gcc12-posix" ]] &&
        found=$(env PATH="$gcc12:$PATH" CORVELLA_WIN_CACHE="$cache" bash "$script" --cached-only) &&
        [[ $found == "$cache/qt-6.4.2-mingw-gcc12-posix" && -f $found/.corvella-complete ]] &&
        [[ -z $(find "$cache" -maxdepth 1 -name 'unpack.*') ]]; then
        pass "empty cache filled from the archive"
    else
        fail "empty cache filled from the archive: $output"
    fi
else
    echo "SKIP: no prebuilt archive at $shipped; the rows that unpack it are left out"
fi

# scripts/windows-qtsql.sh adds Qt Sql and its ODBC driver to such a Qt
# folder: only to a whole one, and once; a folder with them and their stamp
# is used as it is, without building anything.
sqlscript=$src/scripts/windows-qtsql.sh
notqt=$work/not-qt
mkdir -p "$notqt/bin"
expect "Qt Sql only on top of a whole Qt" \
    'is not a whole Qt for Windows' '^exit 1$' -- \
    run "$gcc12" bash "$sqlscript" "$notqt"
withsql=$work/with-sql/qt-6.4.2-mingw-gcc12-posix
for file in .corvella-complete .corvella-sql-complete bin/qt-cmake bin/Qt6Sql.dll lib/libQt6Sql.a \
    lib/cmake/Qt6Sql/Qt6SqlConfig.cmake include/QtSql/QSqlDatabase plugins/sqldrivers/qsqlodbc.dll; do
    mkdir -p "$(dirname "$withsql/$file")"
    : >"$withsql/$file"
done
chmod +x "$withsql/bin/qt-cmake"
if output=$(env PATH="$gcc12:$PATH" timeout 60 bash "$sqlscript" "$withsql" 2>&1) && [[ $output == "$withsql" ]] &&
    [[ -z $(find "$work/with-sql" -maxdepth 1 -name 'sql.*') ]]; then
    pass "Qt Sql already in the cache: used as it is"
else
    fail "Qt Sql already in the cache: used as it is: $output"
fi

echo "$passed passed, $failures failed"
[[ $failures -eq 0 ]]

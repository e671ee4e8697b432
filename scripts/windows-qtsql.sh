#!/usr/bin/env bash
# Adds Qt Sql and its ODBC driver (plugins/sqldrivers/qsqlodbc.dll) to a
# whole Qt for Windows from scripts/windows-qt.sh, once, in the same cache;
# prints the Qt folder's path on standard output.
#
#   bash scripts/windows-qtsql.sh QT
#
# The Qt that windows-qt.sh builds, and so its prebuilt archive, leaves Qt
# Sql out. Both are built here on top of it from Debian's qt6-base source
# (the one windows-qt.sh builds from; CORVELLA_QTBASE_TARBALL gives a local
# copy): Qt Sql's module folder src/sql as a Qt module of its own against
# the installed Qt Core, then src/plugins/sqldrivers, the drivers' own CMake
# project, with the ODBC driver alone (MinGW-w64 brings the ODBC headers and
# odbc32). About a minute; nothing of Qt Core is rebuilt.
#
# Its stamp .corvella-sql-complete is written last, once every file is in;
# without it the files are installed again. windows-qt.sh removes the whole
# folder, these files and their stamp with it, when it fills the cache anew.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
qt_version=6.4.2

fail() {
    echo "windows-qtsql: $*" >&2
    exit 1
}

[[ $# -eq 1 ]] || fail "usage: bash scripts/windows-qtsql.sh QT (the Qt folder that scripts/windows-qt.sh printed)"
prefix=$(cd "$1" 2>/dev/null && pwd) || fail "no Qt folder $1"
[[ -f $prefix/.corvella-complete && -x $prefix/bin/qt-cmake ]] ||
    fail "$prefix is not a whole Qt for Windows from scripts/windows-qt.sh (no .corvella-complete or bin/qt-cmake)"
stamp=$prefix/.corvella-sql-complete
whole() {
    local file
    for file in bin/Qt6Sql.dll lib/libQt6Sql.a lib/cmake/Qt6Sql/Qt6SqlConfig.cmake include/QtSql/QSqlDatabase \
        plugins/sqldrivers/qsqlodbc.dll; do
        [[ -f $prefix/$file ]] || return 1
    done
    [[ -f $stamp ]]
}
whole && { echo "$prefix"; exit 0; }

# The lock windows-qt.sh takes: no run fills or empties the cache meanwhile,
# and a second run of this script waits and then finds the stamp.
cache_root=$(dirname "$prefix")
exec 9>"$cache_root/.lock"
if ! flock -n 9; then
    echo "windows-qtsql: another run is using $cache_root; waiting for it" >&2
    flock 9 || fail "could not lock $cache_root/.lock"
fi
whole && { echo "$prefix"; exit 0; }
rm -f "$stamp"

started=$SECONDS
work=$(mktemp -d "$cache_root/sql.XXXXXX")
trap 'rm -rf "$work"' EXIT
log=$cache_root/qtsql-build.log
: >"$log"
echo "windows-qtsql: building Qt Sql and its ODBC driver into $prefix (log in $log)" >&2
source "$here/scripts/windows-qtbase-source.sh"
tarball=$(qtbase_tarball "$work" "$log" "$qt_version")
tar -xf "$tarball" -C "$work" --wildcards '*/.cmake.conf' '*/src/sql/*' '*/src/plugins/sqldrivers/*' ||
    fail "cannot unpack Qt Sql's sources from $tarball"
qtbase=$(ls -d "$work"/qtbase-everywhere-src-* | head -1)
[[ -d $qtbase/src/sql && -d $qtbase/src/plugins/sqldrivers/odbc ]] || fail "$tarball holds no src/sql or src/plugins/sqldrivers/odbc"

# Qt Sql as a repository of one module, as Qt SerialPort is one: qtbase's
# own settings (.cmake.conf) and Qt Sql's headers (its lines of qtbase's
# sync.profile).
module=$work/qtsql
mkdir -p "$module/src"
cp "$qtbase/.cmake.conf" "$module/"
cp -r "$qtbase/src/sql" "$module/src/sql"
echo 'add_subdirectory(sql)' >"$module/src/CMakeLists.txt"
cat >"$module/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.16)
include(.cmake.conf)
project(QtSql VERSION "${QT_REPO_MODULE_VERSION}" DESCRIPTION "Qt Sql" LANGUAGES CXX C)
set(QT_NO_INTERNAL_COMPATIBILITY_FUNCTIONS TRUE)
find_package(Qt6 ${PROJECT_VERSION} CONFIG REQUIRED COMPONENTS BuildInternals Core)
qt_build_repo()
EOF
cat >"$module/sync.profile" <<'EOF'
%modules = (
    "QtSql" => "$basedir/src/sql",
);
%moduleheaders = (
);
%classnames = (
    "qtsqlglobal.h" => "QSql",
);
%deprecatedheaders = (
    "QtSql" => {
        "qsql.h" => "QtSql/qtsqlglobal.h"
    },
);
EOF

toolchain=$here/cmake/mingw-w64-x86_64.cmake
jobs=${CORVELLA_JOBS:-$(nproc)}
export CORVELLA_WIN_QT=$prefix
# Qt's precompiled header lies in qtbase's src/corelib, which is not here.
configure=(-G Ninja -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
    -DBUILD_WITH_PCH=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF)
{
    "$prefix/bin/qt-cmake" -S "$module" -B "$work/sql-build" "${configure[@]}"
    cmake --build "$work/sql-build" -j"$jobs"
    cmake --install "$work/sql-build"
    # The ODBC driver only: the other drivers need their clients' libraries,
    # and SQLite is not wanted.
    "$prefix/bin/qt-cmake" -S "$qtbase/src/plugins/sqldrivers" -B "$work/drivers-build" "${configure[@]}" \
        -DFEATURE_sql_odbc=ON -DFEATURE_sql_sqlite=OFF -DFEATURE_sql_psql=OFF -DFEATURE_sql_mysql=OFF \
        -DFEATURE_sql_db2=OFF -DFEATURE_sql_oci=OFF -DFEATURE_sql_ibase=OFF
    cmake --build "$work/drivers-build" -j"$jobs"
    cmake --install "$work/drivers-build"
} >>"$log" 2>&1 || fail "building Qt Sql or its ODBC driver failed; the last lines of $log:
$(tail -20 "$log")"

[[ -f $prefix/bin/Qt6Sql.dll && -f $prefix/plugins/sqldrivers/qsqlodbc.dll ]] ||
    fail "the build left no bin/Qt6Sql.dll or plugins/sqldrivers/qsqlodbc.dll in $prefix (see $log)"
echo "qt sql $qt_version and the odbc driver, from $(basename "$tarball"), built $(date -u +%FT%TZ) in $((SECONDS - started)) s" >"$stamp"
whole || fail "the Qt Sql files are not all in $prefix after the build (see $log)"
echo "windows-qtsql: Qt Sql and qsqlodbc.dll built in $((SECONDS - started)) s" >&2
echo "$prefix"

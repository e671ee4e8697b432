#!/usr/bin/env bash
# Builds the Windows program on Debian: cross-compiles corvella.exe,
# corvella-bancada.exe and corvella-cli.exe with MinGW-w64 against a Qt for Windows built once into a
# cache (scripts/windows-qt.sh), runs the Windows tests under Wine against
# simulated modems, and leaves in build/windows/:
#   corvella-<version>-windows-x64.zip   the programs, the DLLs they import,
#                                        the Qt plugins (among them the ODBC
#                                        driver sqldrivers/qsqlodbc.dll),
#                                        README-Windows.txt
#   corvella-<version>-setup.exe         the installer (per machine)
#   wine-tests/                          what the Wine run left (screenshot)
#
#   bash scripts/build-windows.sh [--no-tests]
#
# Missing Debian packages are installed (as root, or through sudo). The
# sources of Qt can be given as local files; see scripts/windows-qt.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
triple=x86_64-w64-mingw32

fail() {
    echo "build-windows: $*" >&2
    exit 1
}

run_tests=1
for argument in "$@"; do
    case $argument in
    --no-tests) run_tests=0 ;;
    *) fail "unknown option $argument (usage: bash scripts/build-windows.sh [--no-tests])" ;;
    esac
done

# --- tools ---------------------------------------------------------------------
# Each tool with the Debian package that brings it.
tools=(
    "$triple-g++-posix:g++-mingw-w64-x86-64-posix"
    "$triple-objdump:binutils-mingw-w64-x86-64"
    "$triple-windres:binutils-mingw-w64-x86-64"
    "cmake:cmake" "ninja:ninja-build" "g++:g++"
    "wine:wine" "Xvfb:xvfb" "makensis:nsis" "zip:zip"
    "rsvg-convert:librsvg2-bin" "icotool:icoutils" "flock:util-linux"
)
missing=()
for entry in "${tools[@]}"; do
    command -v "${entry%%:*}" >/dev/null || missing+=("${entry#*:}")
done
# Under Wine the window asks for Tahoma (Wine's own, in fonts-wine) and Arial
# (Liberation Sans stands in for it, drawn to Arial's widths).
[[ -f /usr/share/wine/fonts/tahoma.ttf ]] || missing+=(fonts-wine)
[[ -d /usr/share/fonts/truetype/liberation2 ]] || missing+=(fonts-liberation2)
# Under Wine, odbc32 hands ODBC calls on to the host's unixODBC (libodbc2):
# the ODBC driver's check goes through the host's PostgreSQL driver to a
# PostgreSQL server the run starts for itself.
[[ -f /usr/lib/x86_64-linux-gnu/libodbc.so.2 ]] || missing+=(libodbc2)
[[ -f /usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so ]] || missing+=(odbc-postgresql)
compgen -G '/usr/lib/postgresql/*/bin/initdb' >/dev/null || missing+=(postgresql)
# The host's Qt: its moc, rcc and uic serve the cross build, and the Linux
# simulator is built with it.
for dir in Qt6CoreTools Qt6SerialPort; do
    [[ -d /usr/lib/x86_64-linux-gnu/cmake/$dir ]] ||
        missing+=(qt6-base-dev qt6-base-dev-tools qt6-serialport-dev)
done
if [[ ${#missing[@]} -gt 0 ]]; then
    mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
    sudo=""
    if [[ $(id -u) -ne 0 ]]; then
        command -v sudo >/dev/null || fail "missing Debian packages: ${missing[*]}; install them as root"
        sudo="sudo"
    fi
    echo "build-windows: installing ${missing[*]}" >&2
    $sudo apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}" ||
        fail "could not install ${missing[*]} (apt-get failed)"
fi

version=$(sed -n 's/^project(corvella VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[[ -n $version ]] || fail "no version in the project() line of CMakeLists.txt"
out=$here/build/windows
mkdir -p "$out"

# --- Qt for Windows (built once, cached) -----------------------------------------
qt=$(bash scripts/windows-qt.sh) || fail "no Qt for Windows (see the message above)"
[[ -f $qt/.corvella-complete && -d $qt/lib/cmake/Qt6 ]] || fail "the Qt cache $qt is incomplete"
# Qt Sql and its ODBC driver, which the prebuilt Qt leaves out, built once on
# top of it in the same cache (about a minute the first time).
qt=$(bash scripts/windows-qtsql.sh "$qt") || fail "no Qt Sql for Windows (see the message above)"

# --- the cross build ---------------------------------------------------------------
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
export CORVELLA_WIN_QT=$qt
# Qt's own wrapper sets up the cross build (the host's tools, the Windows Qt)
# on top of this tree's MinGW-w64 toolchain file.
"$qt/bin/qt-cmake" -S . -B "$out/build" -G Ninja \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    "${launcher[@]}" >"$out/configure.log" 2>&1 ||
    fail "configuring the Windows build failed; the end of $out/configure.log:
$(tail -20 "$out/configure.log")"
cmake --build "$out/build" -j"${CORVELLA_JOBS:-$(nproc)}" ||
    fail "the Windows build failed (see above)"

# --- the folder that ships -----------------------------------------------------------
name=corvella-$version
stage=$out/stage/$name
rm -rf "$out/stage"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/sqldrivers"
cp "$out/build/corvella.exe" "$out/build/corvella-bancada.exe" "$out/build/corvella-cli.exe" "$stage/"
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
style=$(ls "$qt"/plugins/styles/qwindowsvistastyle*.dll 2>/dev/null | head -1)
[[ -n $style ]] || fail "the Qt cache has no Windows style plugin (plugins/styles/qwindowsvistastyle.dll)"
cp "$style" "$stage/styles/"
# The ODBC driver of Qt Sql, where Qt looks for database drivers beside the
# programs. The ODBC driver for the database itself (psqlODBC) is the user's.
cp "$qt/plugins/sqldrivers/qsqlodbc.dll" "$stage/sqldrivers/"

# Every DLL the programs and plugins import, found by reading their import
# tables, and the DLLs those import in turn. Windows' own DLLs are found in
# none of these folders and stay out.
gcc_runtime=$(dirname "$("$triple-g++-posix" -print-libgcc-file-name)")
dll_dirs=("$qt/bin" "$gcc_runtime" "/usr/$triple/lib" "/usr/$triple/bin")
find_dll() {
    local dir
    for dir in "${dll_dirs[@]}"; do
        local hit
        hit=$(find "$dir" -maxdepth 1 -iname "$1" 2>/dev/null | head -1)
        [[ -n $hit ]] && { echo "$hit"; return 0; }
    done
    return 1
}
queue=("$stage"/*.exe "$stage"/platforms/*.dll "$stage"/styles/*.dll "$stage"/sqldrivers/*.dll)
declare -A seen=()
while [[ ${#queue[@]} -gt 0 ]]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    while read -r dll; do
        key=${dll,,}
        [[ -n ${seen[$key]:-} ]] && continue
        seen[$key]=1
        if path=$(find_dll "$dll"); then
            cp "$path" "$stage/"
            queue+=("$stage/$(basename "$path")")
        fi
    done < <("$triple-objdump" -p "$file" | sed -n 's/^\s*DLL Name: \(.*\)$/\1/p' | tr -d '\r')
done
for needed in Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6SerialPort.dll Qt6Sql.dll; do
    [[ -f $stage/$needed ]] || fail "$needed did not turn up among the imports"
done

# The Windows guide, without its link back to the README, with Windows
# line ends.
grep -v '^\[Back to the README\]' docs/windows.md | sed 's/$/\r/' >"$stage/README-Windows.txt"
[[ -s $stage/README-Windows.txt ]] || fail "docs/windows.md is missing or empty"

zip_file=$out/$name-windows-x64.zip
rm -f "$zip_file"
(cd "$out/stage" && zip -qr "$zip_file" "$name") || fail "zip failed"

# --- the installer ------------------------------------------------------------------
setup=$out/$name-setup.exe
# The installer's version resource takes exactly four numbers.
vi_version=$version
while [[ $(tr -cd . <<<"$vi_version" | wc -c) -lt 3 ]]; do vi_version+=.0; done
makensis -V2 -DVERSION="$vi_version" -DSTAGE="$stage" -DOUTFILE="$setup" \
    -DICON="$out/build/windows/corvella.ico" cmake/windows/corvella.nsi ||
    fail "makensis failed"

# The Windows package manager's manifest for this installer: the one in
# packaging/winget with the installer's checksum and where it is published
# (CORVELLA_INSTALLER_URL; without one, a placeholder to replace).
winget=$out/winget
mkdir -p "$winget"
setup_sha256=$(sha256sum "$setup" | cut -d' ' -f1 | tr a-f A-F)
setup_url=${CORVELLA_INSTALLER_URL:-https://REPLACE-WITH-THE-PUBLISHED-ADDRESS/$(basename "$setup")}
for manifest in packaging/winget/*.yaml; do
    sed -e "s|@INSTALLER_URL@|$setup_url|" -e "s|@INSTALLER_SHA256@|$setup_sha256|" "$manifest" >"$winget/$(basename "$manifest")"
done

echo "build-windows: $zip_file"
echo "build-windows: $setup"
echo "build-windows: $winget/ (the winget manifest)"

# --- the tests under Wine -------------------------------------------------------------
[[ $run_tests -eq 1 ]] || exit 0
host=$out/host
cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >"$out/host-configure.log" 2>&1 ||
    fail "configuring the Linux simulator failed (see $out/host-configure.log)"
cmake --build "$host" --target corvella-modem-sim >/dev/null || fail "building the Linux simulator failed"
CORVELLA_INSTALLER=$setup bash tests/windows/run-wine-tests.sh "$stage" "$out/build" "$qt" \
    "$host/corvella-modem-sim" "$out/wine-tests"

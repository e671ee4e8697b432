#!/usr/bin/env bash
# Provides Qt 6.4.2 (Core, Gui, Widgets, Test, the Windows platform and style
# plugins, and Qt SerialPort) for 64-bit Windows with MinGW-w64, once, in a
# cache outside the work tree. Prints the cache's path on standard output.
# Qt Sql and its ODBC driver are not among them: scripts/windows-qtsql.sh
# adds them to that folder afterwards.
#
# The cache is keyed by the Qt version and the compiler's version. Its stamp
# is written last, once the cache is whole: a folder without its stamp is
# never trusted, and is removed and filled again.
#
# An empty cache is filled from the prebuilt archive in shared/third_party
# when there is one for this compiler and its sha256 is the one written
# below (a mismatch is an error, never a silent rebuild); otherwise Qt is
# built from source, which takes about an hour on two cores.
#
# Sources for that build: Debian's qt6-base source package (apt-get source,
# adding a deb-src line for this machine's Debian archive when none is
# there), and Qt SerialPort's release archive from shared/third_party.
# Either can be given as a local file instead:
#   CORVELLA_QTBASE_TARBALL=/path/qtbase-everywhere-src-6.4.2.tar.xz
#   CORVELLA_QTSERIALPORT_TARBALL=/path/qtserialport-everywhere-src-6.4.2.tar.xz
# CORVELLA_WIN_CACHE moves the cache (default ~/.cache/corvella-windows);
# CORVELLA_QT_ARCHIVE names another copy of the prebuilt archive.
#
#   bash scripts/windows-qt.sh [--cached-only | --dry-run] [--from-source]
#
# --cached-only: nothing is filled; the path is printed when the cache is
#   whole, and the exit code is 1 when it is not.
# --dry-run: says on standard output how an empty cache would be filled
#   (cache, archive or source), checking the archive's sha256, and changes
#   nothing.
# --from-source: builds Qt from source even when the archive is there (to
#   rebuild the archive, or to check it against a build of one's own).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
qt_version=6.4.2
triple=x86_64-w64-mingw32

fail() {
    echo "windows-qt: $*" >&2
    exit 1
}

usage="usage: bash scripts/windows-qt.sh [--cached-only | --dry-run] [--from-source]"
cached_only=0
dry_run=0
from_source=0
for option in "$@"; do
    case $option in
    --cached-only) cached_only=1 ;;
    --dry-run) dry_run=1 ;;
    --from-source) from_source=1 ;;
    *) fail "unknown option $option ($usage)" ;;
    esac
done
[[ $cached_only -eq 1 && $dry_run -eq 1 ]] && fail "--cached-only and --dry-run exclude each other ($usage)"

compiler_version=$("$triple-g++-posix" -dumpfullversion 2>/dev/null) ||
    fail "the MinGW-w64 compiler $triple-g++-posix is missing (Debian package g++-mingw-w64-x86-64-posix)"
cache_root=${CORVELLA_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/corvella-windows}
prefix="$cache_root/qt-$qt_version-mingw-gcc$compiler_version"
stamp="$prefix/.corvella-complete"
# What the programs are built and shipped with; a stamped cache that lacks
# any of it has been damaged since, and is not used.
whole() {
    local file
    for file in bin/Qt6Core.dll bin/Qt6Widgets.dll bin/Qt6SerialPort.dll bin/Qt6Test.dll \
        plugins/platforms/qwindows.dll bin/qt-cmake lib/cmake/Qt6/Qt6Config.cmake; do
        [[ -f $prefix/$file ]] || return 1
    done
    [[ -f $stamp ]]
}
if [[ $cached_only -eq 1 ]]; then
    whole || exit 1
    echo "$prefix"
    exit 0
fi

# The prebuilt archive: the folder this script builds, packed with its stamp,
# for one compiler version only. Its name and checksum are keyed by that
# version, so an archive made with another compiler is never unpacked.
declare -A archive_sha256s=(
    [12-posix]=9d6d36fc0e594088f8352be423fe31cdfb1016826846aa3e799a820a6b30be77
)
archive_name=qt-$qt_version-windows-x64-mingw-gcc$compiler_version.tar.xz
archive=${CORVELLA_QT_ARCHIVE:-$here/../shared/third_party/$archive_name}
archive_sha256=${archive_sha256s[$compiler_version]:-}
# How an empty cache is filled: "archive" or "source", with the reason.
plan_source_reason=""
if [[ $from_source -eq 1 ]]; then
    plan_source_reason="asked for with --from-source"
elif [[ -z $archive_sha256 ]]; then
    plan_source_reason="no prebuilt archive is known for the compiler version $compiler_version"
elif [[ ! -e $archive ]]; then
    plan_source_reason="no prebuilt archive at $archive"
fi
# Refuses an archive whose checksum is not the one written above: a damaged
# or replaced file is reported, not taken and not silently replaced by an
# hour's build.
check_archive() {
    [[ -f $archive && -r $archive ]] || fail "cannot read the prebuilt archive $archive"
    local actual
    actual=$(sha256sum "$archive" | cut -d' ' -f1) || fail "cannot compute the sha256 of $archive"
    [[ $actual == "$archive_sha256" ]] ||
        fail "the prebuilt archive $archive has sha256 $actual, not the expected $archive_sha256; it is not used. Replace it with the right file, or build from source with --from-source"
}
if [[ $dry_run -eq 1 ]]; then
    if whole; then
        echo "cache: $prefix is whole; nothing to do"
    elif [[ -z $plan_source_reason ]]; then
        check_archive
        echo "archive: would unpack $archive (sha256 matches) into $cache_root"
    else
        echo "source: would build Qt $qt_version from source into $prefix ($plan_source_reason)"
    fi
    exit 0
fi
mkdir -p "$cache_root" || fail "cannot create the cache folder $cache_root (CORVELLA_WIN_CACHE)"
# One build at a time: a second run waits for the first and then finds its
# stamp, instead of taking the first one's half-built folder for a stale one.
exec 9>"$cache_root/.lock"
if ! flock -n 9; then
    echo "windows-qt: another run is building Qt into $cache_root; waiting for it" >&2
    flock 9 || fail "could not lock $cache_root/.lock"
fi
if whole; then
    echo "$prefix"
    exit 0
fi
[[ -f $stamp ]] && echo "windows-qt: the cache $prefix lacks some of its files; filling it again" >&2
# A half-built cache from an earlier, interrupted run is never reused, nor
# the build or unpacking folders such a run left behind.
rm -rf "$prefix" "$cache_root"/build.* "$cache_root"/unpack.*

if [[ -z $plan_source_reason ]]; then
    check_archive
    echo "windows-qt: unpacking the prebuilt Qt for Windows from $archive into $cache_root" >&2
    # Unpacked beside the cache and moved in whole, so that an interrupted
    # unpacking never leaves a folder that looks like the cache.
    unpack=$(mktemp -d "$cache_root/unpack.XXXXXX")
    trap 'rm -rf "$unpack"' EXIT
    tar -xJf "$archive" -C "$unpack" || fail "cannot unpack $archive"
    [[ -d $unpack/${prefix##*/} ]] ||
        fail "the prebuilt archive $archive does not hold the folder ${prefix##*/}"
    mv "$unpack/${prefix##*/}" "$prefix"
    whole || fail "the prebuilt archive $archive lacks some of Qt's files or its stamp; it is not used"
    echo "$prefix"
    exit 0
fi
echo "windows-qt: building Qt from source: $plan_source_reason" >&2
work=$(mktemp -d "$cache_root/build.XXXXXX")
trap 'rm -rf "$work"; [[ -f $stamp ]] || rm -rf "$prefix"' EXIT
jobs=${CORVELLA_JOBS:-$(nproc)}
log="$cache_root/qt-build.log"
echo "windows-qt: building Qt $qt_version for Windows into $prefix (about an hour on 2 cores; log in $log)" >&2

# --- sources -----------------------------------------------------------------
source "$here/scripts/windows-qtbase-source.sh"
qtbase_tarball=$(qtbase_tarball "$work" "$log" "$qt_version")
serial_tarball=${CORVELLA_QTSERIALPORT_TARBALL:-$here/../shared/third_party/qtserialport-everywhere-src-$qt_version.tar.xz}
[[ -r $serial_tarball ]] || fail "cannot read Qt SerialPort's source $serial_tarball; give it as CORVELLA_QTSERIALPORT_TARBALL=/path/qtserialport-everywhere-src-$qt_version.tar.xz"
tar -xf "$qtbase_tarball" -C "$work" || fail "cannot unpack $qtbase_tarball"
tar -xf "$serial_tarball" -C "$work" || fail "cannot unpack $serial_tarball"
qtbase_src=$(ls -d "$work"/qtbase-everywhere-src-* | head -1)
serial_src=$(ls -d "$work"/qtserialport-everywhere-src-* | head -1)

# Debian's repacked source lacks the tablet (wintab) headers, and dynamic GL
# stays on with OpenGL off: both are taken out of the Windows plugins.
for f in "$qtbase_src"/src/plugins/platforms/windows/*.cpp "$qtbase_src"/src/plugins/platforms/windows/*.h \
    "$qtbase_src"/src/plugins/platforms/direct2d/*.cpp "$qtbase_src"/src/plugins/platforms/direct2d/*.h; do
    [[ -f $f ]] && sed -i -e 's/QT_CONFIG(tabletevent)/0/g' -e 's/QT_CONFIG(dynamicgl)/0/g' "$f"
done
for f in "$qtbase_src"/src/plugins/platforms/windows/CMakeLists.txt "$qtbase_src"/src/plugins/platforms/direct2d/CMakeLists.txt; do
    [[ -f $f ]] && sed -i -e 's/CONDITION QT_FEATURE_tabletevent/CONDITION FALSE/' "$f"
done

# --- build -------------------------------------------------------------------
toolchain=$here/cmake/mingw-w64-x86_64.cmake
host_cmake=/usr/lib/x86_64-linux-gnu/cmake
[[ -d $host_cmake/Qt6CoreTools ]] || fail "the host's Qt tools are missing (Debian packages qt6-base-dev qt6-base-dev-tools)"
export CORVELLA_WIN_QT="$prefix"
{
    cmake -S "$qtbase_src" -B "$work/qtbase-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake" \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF -DFEATURE_network=OFF \
        -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF \
        -DFEATURE_tabletevent=OFF -DFEATURE_dynamicgl=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
        -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
        -DFEATURE_system_doubleconversion=OFF -DFEATURE_icu=OFF -DFEATURE_zstd=OFF
    cmake --build "$work/qtbase-build" -j"$jobs"
    cmake --install "$work/qtbase-build"
    "$prefix/bin/qt-cmake" -S "$serial_src" -B "$work/serial-build" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    cmake --build "$work/serial-build" -j"$jobs"
    cmake --install "$work/serial-build"
} >>"$log" 2>&1 || fail "the Qt build failed; the last lines of $log:
$(tail -20 "$log")"

[[ -f $prefix/bin/Qt6Widgets.dll && -f $prefix/bin/Qt6SerialPort.dll && -f $prefix/plugins/platforms/qwindows.dll ]] ||
    fail "the Qt build left no Qt6Widgets.dll, Qt6SerialPort.dll or qwindows.dll (see $log)"
echo "qt $qt_version, $triple gcc $compiler_version, built $(date -u +%FT%TZ)" >"$stamp"
echo "$prefix"

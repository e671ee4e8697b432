# Sourced by scripts/windows-qt.sh and scripts/windows-qtsql.sh: where Qt's
# own source comes from when pieces of Qt for Windows are built here.
#
# qtbase_tarball WORK LOG VERSION prints the path of qtbase's source archive
# of that version: CORVELLA_QTBASE_TARBALL when it is set, otherwise Debian's
# qt6-base source package fetched into WORK with apt-get source (adding a
# deb-src twin of the machine's Debian entry when there is no deb-src line).
# apt-get's output goes to LOG. On failure it calls the sourcing script's
# fail function, which ends the script with its message.
qtbase_tarball() {
    local work=$1 log=$2 version=$3
    if [[ -n ${CORVELLA_QTBASE_TARBALL:-} ]]; then
        [[ -r $CORVELLA_QTBASE_TARBALL ]] || fail "cannot read the Qt source $CORVELLA_QTBASE_TARBALL (CORVELLA_QTBASE_TARBALL)"
        echo "$CORVELLA_QTBASE_TARBALL"
        return 0
    fi
    if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        local src=/etc/apt/sources.list.d/debian.sources sudo=""
        [[ -f $src ]] || fail "no deb-src line and no $src to copy one from; give the Qt source as CORVELLA_QTBASE_TARBALL=/path/qtbase-everywhere-src-$version.tar.xz"
        [[ $(id -u) -ne 0 ]] && sudo="sudo"
        sed -e 's/^Types: deb$/Types: deb-src/' "$src" | $sudo tee /etc/apt/sources.list.d/corvella-deb-src.sources >/dev/null
        $sudo apt-get update -qq -o DPkg::Lock::Timeout=600 >>"$log" 2>&1
    fi
    (cd "$work" && apt-get source --download-only qt6-base >>"$log" 2>&1) ||
        fail "could not fetch Debian's qt6-base source package (see $log); give a local copy as CORVELLA_QTBASE_TARBALL=/path/qtbase-everywhere-src-$version.tar.xz"
    local tarball
    tarball=$(ls "$work"/qt6-base_"$version"*.orig.tar.xz 2>/dev/null | head -1)
    [[ -n $tarball ]] || fail "Debian's qt6-base source is not version $version; give CORVELLA_QTBASE_TARBALL=/path/qtbase-everywhere-src-$version.tar.xz"
    echo "$tarball"
}

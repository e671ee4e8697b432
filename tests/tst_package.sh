#!/usr/bin/env bash
# The Debian package made from this build tree: what it holds, its desktop
# entry, metainfo and manual pages through their checkers, and the programs
# it installs run from an extracted copy.
#
#   tst_package.sh <build-dir> <cpack> <version> <app-id> <font-lister> <program>...
#
# The font lister prints the font families the window asks for, one a line.
set -euo pipefail

build_dir=$1
cpack=$2
version=$3
app_id=$4
font_lister=$5
shift 5
programs=("$@")

work=$(mktemp -d)
window_pid=
sim_pid=
cleanup() {
    if [[ -n $sim_pid ]] && kill -0 "$sim_pid" 2>/dev/null; then
        kill -TERM "$sim_pid"
        wait "$sim_pid" 2>/dev/null || true
    fi
    if [[ -n $window_pid ]] && kill -0 "$window_pid" 2>/dev/null; then
        kill -KILL "$window_pid"
        wait "$window_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
step() { echo "--- $*"; }

step "Building the package"
if ! "$cpack" -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack could not build the package"
fi
deb=$work/out/corvella_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || fail "no $(basename "$deb"); cpack made: $(ls "$work/out")"
[[ $(find "$work/out" -maxdepth 1 -name '*.deb' | wc -l) -eq 1 ]] || fail "more than one package"

step "Control fields"
[[ $(dpkg-deb -f "$deb" Package) == corvella ]] || fail "package name"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# The hand-written ones, and some that only the scan of the programs finds.
for needed in libqt6svg6 qt6-qpa-plugins libqt6widgets6 libqt6serialport6 libc6; do
    grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed"
done

step "Fonts"
# Every family the window asks for comes with the package: among the Depends
# is a package that installs a font of that family (as this machine's
# fontconfig and dpkg tell).
families=$("$font_lister" 2>"$work/fonts.err") || fail "$font_lister failed: $(cat "$work/fonts.err")"
[[ -n $families ]] || fail "$font_lister named no font family"
while IFS= read -r family; do
    providers=$(fc-list -f '%{file}\n' ":family=$family" | xargs -r -d '\n' dpkg -S 2>/dev/null |
        cut -d: -f1 | tr ',' '\n' | tr -d ' ' | sort -u | xargs)
    [[ -n $providers ]] || fail "no installed package holds a font of the family '$family'"
    found=
    for provider in $providers; do
        grep -qE "(^|, )$provider( |,|$)" <<<"$depends" && found=$provider
    done
    [[ -n $found ]] || fail "Depends names no package with the family '$family' (installed from: $providers)"
    echo "$family: $found"
done <<<"$families"

step "Contents"
expected=(
    "./usr/share/applications/$app_id.desktop"
    "./usr/share/applications/org.corvella.Bancada.desktop"
    "./usr/share/icons/hicolor/scalable/apps/$app_id.svg"
    "./usr/share/metainfo/$app_id.metainfo.xml"
    "./usr/share/doc/corvella/README.md"
    "./usr/share/doc/corvella/udev/60-corvella-bancada.rules"
)
# The README's docs folder, beside it.
docs=$(cd "$(dirname "$0")/../docs" && pwd)
for file in "$docs"/*.md "$docs"/*.svg; do
    [[ -e $file ]] && expected+=("./usr/share/doc/corvella/docs/$(basename "$file")")
done
for program in "${programs[@]}"; do
    expected+=("./usr/bin/$program" "./usr/share/man/man1/$program.1.gz"
        "./usr/share/man/en/man1/$program.1.gz")
done
# Every file, and nothing else: no test program or library slips in.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$work/held"
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
cat "$work/held"
diff -u "$work/expected" "$work/held" || fail "the package holds other files than expected"

step "Extracting"
root=$work/root
dpkg-deb -x "$deb" "$root"
desktop=$root/usr/share/applications/$app_id.desktop
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml

step "Desktop entry"
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
[[ -z $report ]] || fail "desktop-file-validate: $report"
grep -qx "Exec=corvella" "$desktop" || fail "the entry does not start corvella"
grep -qx "Icon=$app_id" "$desktop" || fail "the entry does not name the installed icon"
# The bench's window, under the same icon.
bench_desktop=$root/usr/share/applications/org.corvella.Bancada.desktop
report=$(desktop-file-validate "$bench_desktop" 2>&1) || fail "desktop-file-validate: $report"
[[ -z $report ]] || fail "desktop-file-validate: $report"
grep -qx "Exec=corvella-bancada" "$bench_desktop" || fail "the bench's entry does not start corvella-bancada"
grep -qx "Icon=$app_id" "$bench_desktop" || fail "the bench's entry does not name the installed icon"

step "AppStream metainfo"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch the installed desktop entry"

step "Manual pages"
# Portuguese where man looks by default, English under the en locale.
for program in "${programs[@]}"; do
    for dir in man1 en/man1; do
        page=$root/usr/share/man/$dir/$program.1.gz
        LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$work/page" 2>"$work/page.err" ||
            fail "man cannot show $dir/$program.1"
        [[ ! -s $work/page.err ]] || fail "$dir/$program.1: $(cat "$work/page.err")"
        grep -q "$version" "$work/page" || fail "$dir/$program.1 does not give the version"
        heading=NOME
        [[ $dir == en/* ]] && heading=NAME
        grep -qx "$heading" "$work/page" || fail "$dir/$program.1 has no $heading: not in its language"
    done
done
# The window's page leads to the other programs.
LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$root/usr/share/man/man1/corvella.1.gz" >"$work/page"
for program in "${programs[@]}"; do
    [[ $program == corvella ]] || grep -q "$program(1)" "$work/page" || fail "corvella.1 does not name $program"
done

# That --help, the manual pages and docs/exit-codes.md give the same
# commands, options and exit codes is tst_manual's.

step "The bench's udev rule, shipped as documentation"
rules=$root/usr/share/doc/corvella/udev/60-corvella-bancada.rules
# Every line that is not a comment is a rule of KEY==value and KEY=value pairs.
grep -vE '^[[:space:]]*(#|$)' "$rules" >"$work/rules"
[[ -s $work/rules ]] || fail "the udev rule file holds no rule"
if grep -vE '^([A-Z_]+(\{[A-Za-z_]+\})?(==|=|\+=)"[^"]*"(, |$))+$' "$work/rules"; then
    fail "the lines above are no udev rules"
fi
grep -q 'ENV{ID_MM_DEVICE_IGNORE}="1"' "$work/rules" || fail "no rule keeps ModemManager off an adapter"
grep -q 'ATTR{latency_timer}="1"' "$work/rules" || fail "no rule sets an FTDI adapter's latency timer"
# Nothing is installed where udev would read it by itself.
if dpkg-deb -c "$deb" | grep -E '/(etc|lib|usr/lib)/udev/'; then
    fail "the package installs a udev rule"
fi
echo "$rules: $(wc -l <"$work/rules") rules"

step "--version"
for program in "${programs[@]}"; do
    answer=$("$root/usr/bin/$program" --version) || fail "$program --version failed"
    echo "$answer"
    [[ $answer == *"$version"* ]] || fail "$program --version answered '$answer'"
done

if [[ " ${programs[*]} " == *" corvella-cli "* && " ${programs[*]} " == *" corvella-modem-sim "* ]]; then
    step "The command line, against the packaged simulator"
    "$root/usr/bin/corvella-modem-sim" >"$work/sim.out" 2>"$work/sim.err" &
    sim_pid=$!
    for _ in $(seq 50); do
        [[ -s $work/sim.out ]] && break
        sleep 0.1
    done
    sim_port=$(head -n 1 "$work/sim.out")
    [[ -n $sim_port ]] || fail "the simulator printed no port: $(cat "$work/sim.err")"
    status=0
    "$root/usr/bin/corvella-cli" read --json "$sim_port" >"$work/read.out" 2>"$work/read.err" || status=$?
    kill -TERM "$sim_pid"
    wait "$sim_pid" || true
    sim_pid=
    [[ $status -eq 0 ]] || fail "corvella-cli read ended with $status: $(cat "$work/read.err")"
    grep -q '"idle":15' "$work/read.out" || fail "corvella-cli read printed: $(cat "$work/read.out")"
fi

step "The window, started and ended"
# A runtime directory of its own keeps its single-instance guard apart from
# any other copy. Any Qt warning (the icon that cannot be drawn among them)
# ends the program at once.
mkdir -m 700 "$work/run"
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/run QT_FATAL_WARNINGS=1 \
    "$root/usr/bin/corvella" >"$work/window.out" 2>"$work/window.err" &
window_pid=$!
# The program prints nothing when it is up, so give it time to fail if it will.
sleep 3
if ! kill -0 "$window_pid" 2>/dev/null; then
    status=0
    wait "$window_pid" || status=$?
    window_pid=
    fail "the window program ended by itself, status $status: $(cat "$work/window.err")"
fi
kill -TERM "$window_pid"
status=0
wait "$window_pid" || status=$?
window_pid=
[[ $status -eq $((128 + 15)) ]] || fail "the window program did not end by SIGTERM (status $status)"
[[ ! -s $work/window.err && ! -s $work/window.out ]] ||
    fail "the window program printed: $(cat "$work/window.out" "$work/window.err")"

echo "PASS"

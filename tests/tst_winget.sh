#!/usr/bin/env bash
# The Windows package manager's manifest (packaging/winget): its three files
# name the same package and the version in CMakeLists.txt's project() line,
# and say what the installer does: NSIS, silent with /S, per user with the
# switch the installer takes for it, per machine with the other.
#
#   tst_winget.sh <source-dir>
set -euo pipefail

source_dir=$1
dir=$source_dir/packaging/winget
id=Corvella.Corvella
nsi=$source_dir/cmake/windows/corvella.nsi
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

version=$(sed -nE 's/^project\([a-z]+ VERSION ([0-9.]+).*/\1/p' "$source_dir/CMakeLists.txt")
[[ -n $version ]] || {
    echo "FAIL: no version in the project() line of CMakeLists.txt" >&2
    exit 1
}
echo "project() version: $version"

# field FILE KEY: the value of a top-level KEY, quotes taken off.
field() { sed -nE "s/^$2: *'?([^']*)'?\$/\\1/p" "$1" | head -n 1; }
# The value of KEY in each list entry of Installers, one a line, in order.
installer_field() {
    awk -v key="$2" '
        /^Installers:/ { on = 1; next }
        on && /^[^ ]/ { on = 0 }
        on && /^  - / { n++ }
        on { line = $0; sub(/^  - /, "    ", line)
             if (match(line, "^    " key ": *")) { value = substr(line, RLENGTH + 1); gsub(/\047/, "", value); print n ": " value } }
        on && $0 ~ "^      " key ": *" { value = $0; sub("^ *" key ": *", "", value); print n ": " value }' "$1"
}

version_file=$dir/$id.yaml
installer_file=$dir/$id.installer.yaml
for file in "$version_file" "$installer_file"; do
    [[ -f $file ]] || fail "missing $(basename "$file")"
done
locale=$(field "$version_file" DefaultLocale)
locale_file=$dir/$id.locale.$locale.yaml
[[ -n $locale && -f $locale_file ]] || fail "DefaultLocale '$locale' has no file $id.locale.$locale.yaml"
((failed == 0)) || exit 1

manifest_version=$(field "$version_file" ManifestVersion)
for pair in "$version_file:version" "$installer_file:installer" "$locale_file:defaultLocale"; do
    file=${pair%:*} type=${pair##*:} name=$(basename "${pair%:*}")
    [[ $(field "$file" PackageIdentifier) == "$id" ]] || fail "$name: PackageIdentifier is not $id"
    [[ $(field "$file" PackageVersion) == "$version" ]] ||
        fail "$name: PackageVersion $(field "$file" PackageVersion) is not the project's $version"
    [[ $(field "$file" ManifestType) == "$type" ]] || fail "$name: ManifestType is not $type"
    [[ $(field "$file" ManifestVersion) == "$manifest_version" ]] || fail "$name: another ManifestVersion"
    ! grep -q $'\t' "$file" || fail "$name: a tab, which YAML does not take for indentation"
done
[[ $manifest_version =~ ^1\.[0-9]+\.0$ ]] || fail "ManifestVersion '$manifest_version'"
[[ $(field "$locale_file" PackageLocale) == "$locale" ]] || fail "the locale file's PackageLocale is not $locale"

# The installer: NSIS, silent, two scopes with the switches the script reads.
[[ $(field "$installer_file" InstallerType) == nullsoft ]] || fail "InstallerType is not nullsoft (NSIS)"
grep -qE '^  Silent: /S$' "$installer_file" || fail "the silent switch is not /S"
scopes=$(installer_field "$installer_file" Scope | xargs)
[[ $scopes == "1: user 2: machine" ]] || fail "the installers' scopes are '$scopes', not user then machine"
architectures=$(installer_field "$installer_file" Architecture | sed 's/^[0-9]*: //' | sort -u | xargs)
[[ $architectures == x64 ]] || fail "architectures '$architectures'"
customs=$(installer_field "$installer_file" Custom | xargs)
[[ $customs == "1: /CURRENTUSER 2: /ALLUSERS" ]] || fail "the scopes' switches are '$customs'"
for switch in /CURRENTUSER /ALLUSERS; do
    grep -qF "{GetOptions} \$1 \"$switch\"" "$nsi" || fail "the installer does not read $switch"
done
grep -q '^RequestExecutionLevel user$' "$nsi" || fail "the installer asks for more than the user's rights"
[[ $(installer_field "$installer_file" ElevationRequirement | xargs) == "2: elevationRequired" ]] ||
    fail "only the machine's installer should need an administrator"
# Filled by the build: the same placeholders in each installer.
[[ $(installer_field "$installer_file" InstallerUrl | sed 's/^[0-9]*: //' | sort -u) == "@INSTALLER_URL@" ]] ||
    fail "InstallerUrl is not the placeholder the build fills"
[[ $(installer_field "$installer_file" InstallerSha256 | sed 's/^[0-9]*: //' | sort -u) == "@INSTALLER_SHA256@" ]] ||
    fail "InstallerSha256 is not the placeholder the build fills"
# The uninstall entry winget matches is the one the installer writes.
key=$(sed -nE 's/^!define UNINSTALL_KEY ".*\\([^\\"]+)"$/\1/p' "$nsi")
grep -qE "^    ProductCode: $key\$" "$installer_file" || fail "ProductCode is not the installer's uninstall key '$key'"

# The description: who publishes it, its licence, and the summary the
# Linux metainfo gives in Portuguese.
for key in Publisher PackageName License ShortDescription; do
    [[ -n $(field "$locale_file" "$key") ]] || fail "the locale file has no $key"
done
summary=$(sed -nE 's|.*<summary xml:lang="pt">(.*)</summary>.*|\1|p' "$source_dir/data/org.corvella.Corvella.metainfo.xml")
[[ $(field "$locale_file" ShortDescription) == "$summary" ]] ||
    fail "ShortDescription is not the metainfo's summary '$summary'"

((failed == 0)) && echo "PASS: the winget manifest names $id $version, nullsoft, per user and per machine"
exit $failed

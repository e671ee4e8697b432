#!/usr/bin/env bash
# The command-line tool follows the modem session by its typed events alone,
# never by what the session writes to its log:
#   - no text the session logs or shows (the literals of src/session/ and
#     the settings' texts in src/rules/settings.cpp) appears in the tool's
#     code: its front end (src/cli/) and the layers it has to itself below
#     it (src/provisioning/, src/station/, src/profile/, src/text/);
#   - nothing there reads the form's log or log label back.
# So rewording a log line, or showing the log in another language, cannot
# change what `corvella-cli read`, `write` or `provision` report.
# Every finding is printed as file:line: what is wrong; the exit status is
# then 1.
#
#   tst_logtext.sh <src-dir>
set -uo pipefail

src=${1:?usage: tst_logtext.sh <src-dir>}
src=${src%/}
findings=0
tool=()
for folder in cli provisioning station profile text; do
    [[ -d $src/$folder ]] && tool+=("$src/$folder")
done

# The texts: every string literal of the session's sources and of the
# settings table, long enough to be a text rather than a value or a
# command ("0", "H", "AT+OC?"), and not a control's name ("btnEnviarConf").
texts=$(cat "$src"/session/*.cpp "$src"/rules/settings.cpp |
    grep -oP '(?:u|QStringLiteral\()"\K[^"\\]{12,}(?=")' | grep -vE '^[A-Za-z_]+$' | sort -u)
if [[ -z $texts ]]; then
    echo "no session texts found under $src" >&2
    exit 2
fi

count=0
while IFS= read -r text; do
    count=$((count + 1))
    while IFS= read -r hit; do
        [[ -z $hit ]] && continue
        echo "$hit: the session's text \"$text\""
        findings=$((findings + 1))
    done < <(grep -rnF --include='*.cpp' --include='*.h' -- "$text" "${tool[@]}" | cut -d: -f1,2)
done <<<"$texts"

# The in-memory form's log, read back.
while IFS= read -r hit; do
    [[ -z $hit ]] && continue
    echo "$hit: reads the session's log back"
    findings=$((findings + 1))
done < <(grep -rnE --include='*.cpp' --include='*.h' '\b(logLines|logText)\(' "${tool[@]}" |
    cut -d: -f1,2)

echo "$count session texts looked for in ${tool[*]}"
if ((findings > 0)); then
    exit 1
fi
exit 0

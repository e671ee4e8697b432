#!/usr/bin/env bash
# corvella-cli --help and its manual pages, Portuguese and English, give the
# same commands, options and exit codes, and docs/exit-codes.md the same
# exit codes: the manual page is the reference, the help its short form.
#
# With corvella-bancada too, its --help and its two manual pages give the
# same options and exit codes.
#
#   tst_manual.sh <corvella-cli> <source-dir> [<corvella-bancada>]
set -euo pipefail

cli=$1
source_dir=$2
pages=("$source_dir/data/man/corvella-cli.1.in" "$source_dir/data/man/en/corvella-cli.1.in")
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

help=$("$cli" --help) || {
    echo "FAIL: $cli --help failed" >&2
    exit 1
}

# Each list one item a line, sorted, duplicates dropped.
list() { sort -u | sed '/^$/d'; }

# A section of the help: from the line that starts with $1 to the next blank
# line.
help_section() { awk -v start="$1" 'index($0, start) == 1 { on = 1; next } on && /^$/ { exit } on' <<<"$help"; }

help_commands() { help_section "Comandos:" | sed -nE 's/^  ([a-z][a-z-]*)( .*)?$/\1/p' | list; }
help_options() { help_section "Opções:" | grep -oE '^  (-[a-z], )?--[a-z-]+' | grep -oE -- '--[a-z-]+' | list; }
help_codes() {
    sed -n '/^Códigos de saída:/,/^Com várias portas/{/^Com várias portas/!p}' <<<"$help" |
        sed 's/^Códigos de saída://' | grep -oE '(^|[:;] ?| )[0-9]+(, [0-9]+)*( |$)' | grep -oE '[0-9]+' | sort -n -u | xargs
}

# A manual page's section by its heading, the line after each .TP in it.
page_entries() {
    awk -v heading="$2" '
        /^\.SH/ { inside = ($0 == ".SH " heading); previous = ""; next }
        inside && previous == ".TP" { print }
        { previous = $0 }' "$1"
}
# The first word of an entry, as the page prints it (\- is a minus).
entry_words() { sed -E 's/^\.[A-Z]+ +//; s/\\-/-/g; s/"//g' | awk '{ print $1 }'; }
page_commands() { page_entries "$1" "$2" | entry_words | list; }
page_options() { page_entries "$1" "$2" | entry_words | grep -E '^--' | list; }
page_synopsis_commands() {
    awk '/^\.SH/ { inside = ($0 == ".SH SINOPSE" || $0 == ".SH SYNOPSIS"); next } inside' "$1" |
        sed -nE 's/^\.B corvella\\-cli ([a-z]+(\\-[a-z]+)*).*/\1/p' | sed 's/\\-/-/g' | list
}
page_codes() { page_entries "$1" "$2" | sed -E 's/^\.B +//' | grep -oE '[0-9]+' | sort -n -u | xargs; }

same() {
    local what=$1 a_name=$2 a=$3 b_name=$4 b=$5
    if [[ $a != "$b" ]]; then
        fail "$what differ between $a_name and $b_name:"
        diff <(echo "$a") <(echo "$b") | sed 's/^/    /' >&2 || true
    fi
}

commands=$(help_commands)
options=$(help_options)
codes=$(help_codes)
echo "--help commands: $(xargs <<<"$commands")"
echo "--help options: $(xargs <<<"$options")"
echo "--help exit codes: $codes"
[[ -n $commands && -n $options && -n $codes ]] || fail "--help: no commands, options or exit codes found"

for page in "${pages[@]}"; do
    name=${page#"$source_dir/"}
    if [[ $page == */en/* ]]; then
        commands_heading=COMMANDS options_heading=OPTIONS codes_heading="EXIT STATUS"
        examples_heading=EXAMPLES
    else
        commands_heading=COMANDOS options_heading=OPÇÕES codes_heading="CÓDIGOS DE SAÍDA"
        examples_heading=EXEMPLOS
    fi
    same "the commands" "--help" "$commands" "$name ($commands_heading)" "$(page_commands "$page" "$commands_heading")"
    same "the commands" "--help" "$commands" "$name (synopsis)" "$(page_synopsis_commands "$page")"
    same "the options" "--help" "$options" "$name ($options_heading)" "$(page_options "$page" "$options_heading")"
    same "the exit codes" "--help" "$codes" "$name ($codes_heading)" "$(page_codes "$page" "$codes_heading")"
    grep -qx "\.SH $examples_heading" "$page" || fail "$name has no $examples_heading section"
done

exit_doc=$source_dir/docs/exit-codes.md
from_doc=$(grep -E '^\| [0-9]' "$exit_doc" | sed -E 's/^\| ([0-9, ]+) \|.*/\1/' | grep -oE '[0-9]+' | sort -n -u | xargs)
same "the exit codes" "--help" "$codes" "docs/exit-codes.md" "$from_doc"

bancada=${3:-}
if [[ -n $bancada ]]; then
    bancada_help=$("$bancada" --help) || {
        echo "FAIL: $bancada --help failed" >&2
        exit 1
    }
    # The numbers a text gives as exit codes (not those inside a word, X11).
    code_numbers() { grep -oE '(^|[ ;,:])[0-9]+([ ,;.]|$)' | grep -oE '[0-9]+' | sort -n -u | xargs; }
    b_options=$(sed -nE 's/^  (--[a-z-]+).*/\1/p' <<<"$bancada_help" | list)
    b_codes=$(sed -n '/^Códigos de saída:/,$p' <<<"$bancada_help" | sed 's/^Códigos de saída://' | code_numbers)
    echo "corvella-bancada --help options: $(xargs <<<"$b_options"); exit codes: $b_codes"
    [[ -n $b_options && -n $b_codes ]] || fail "corvella-bancada --help: no options or exit codes found"
    for page in "$source_dir/data/man/corvella-bancada.1.in" "$source_dir/data/man/en/corvella-bancada.1.in"; do
        name=${page#"$source_dir/"}
        if [[ $page == */en/* ]]; then
            options_heading=OPTIONS codes_heading="EXIT STATUS"
        else
            options_heading=OPÇÕES codes_heading="CÓDIGOS DE SAÍDA"
        fi
        same "the options" "corvella-bancada --help" "$b_options" "$name ($options_heading)" \
            "$(page_options "$page" "$options_heading")"
        page_codes_text=$(awk -v heading="$codes_heading" '/^\.SH/ { inside = ($0 == ".SH " heading); next } inside' "$page")
        same "the exit codes" "corvella-bancada --help" "$b_codes" "$name ($codes_heading)" \
            "$(code_numbers <<<"$page_codes_text")"
    done
fi

((failed == 0)) && echo "PASS: --help, the manual pages and docs/exit-codes.md agree"
exit $failed

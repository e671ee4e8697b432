#!/usr/bin/env bash
# Runs one share of a Qt Test program's cases, so that the cases of a
# program that mostly waits on the modem's real timing can run side by side
# as several CTest entries. The cases are the program's function:row pairs as
# the program itself lists them (-datatags), so functions and rows added
# later are shared out with no change here.
#
#   shard.sh PROGRAM INDEX COUNT [all|first-rows]
#
# Runs every COUNT-th case, starting with case INDEX (from 0). "first-rows"
# takes only the first row of each function, one case per function: a
# sample of every behaviour, for the sanitizer build.
set -euo pipefail

program=${1:?usage: shard.sh PROGRAM INDEX COUNT [all|first-rows]}
index=${2:?}
count=${3:?}
mode=${4:-all}

listing=$("$program" -datatags)

cases=()
previous=
while IFS= read -r line; do
    [[ -n $line ]] || continue
    # "Class function" for a function without rows, "Class function row"
    # otherwise; a row's name may hold blanks and colons.
    rest=${line#* }
    function=${rest%% *}
    if [[ $rest == *" __global__ "* ]]; then
        # Rows of a global table: the function runs whole.
        case=$function
    elif [[ $rest == "$function" ]]; then
        case=$function
    else
        case="$function:${rest#* }"
    fi
    if [[ $mode == first-rows && $function == "$previous" ]]; then
        continue
    fi
    if [[ ${#cases[@]} -eq 0 || ${cases[-1]} != "$case" ]]; then
        cases+=("$case")
    fi
    previous=$function
done <<<"$listing"

share=()
for ((i = index; i < ${#cases[@]}; i += count)); do
    share+=("${cases[i]}")
done

if ((${#share[@]} == 0)); then
    echo "no cases in share $index of $count"
    exit 0
fi
exec "$program" "${share[@]}"

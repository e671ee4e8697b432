#!/usr/bin/env bash
# No code of the program waits by running the event loop itself or by
# sleeping: every pause is a timer, so no handler can run inside another
# and the window never stops answering. Each line that breaks this is
# printed as file:line: text; the exit status is then 1.
#
#   tst_nowait.sh <src-dir>
set -uo pipefail

src=${1:?usage: tst_nowait.sh <src-dir>}
src=${src%/}
[[ -d $src ]] || { echo "no directory $src" >&2; exit 2; }

found=$(grep -rnE 'PumpedDelay|processEvents|QEventLoop|msleep|Sleep\(' "$src" \
    --include='*.cpp' --include='*.h' --include='*.in')
if [[ -n $found ]]; then
    echo "$found"
    exit 1
fi
echo "no wait that runs the event loop or sleeps in $src"

#!/bin/sh
# A start script without "$init@GLOBAL": the program shows the message and takes its orderly exit.
set -eu
brivel=$1
game=$2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
cd "$game"
BRIVEL_PLATFORM=headless BRIVEL_HEADLESS_LIMIT_MS=1000 BRIVEL_HEADLESS_LOG="$log" "$brivel"
cat "$log"
grep -qx "box	ok	no init	\[start.bsv\]に \$init@GLOBAL 関数がありません	ok" "$log" || { echo "no message"; exit 1; }
tail -n 1 "$log" | grep -qx "exit	0" || { echo "no orderly exit last"; exit 1; }

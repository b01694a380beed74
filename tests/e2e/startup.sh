#!/bin/sh
# Starts the program headless in a game folder for a second of its clock, and checks what it logged:
# the window title first and an orderly exit with code 0 last.
set -eu
brivel=$1
game=$2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
cd "$game"
BRIVEL_PLATFORM=headless BRIVEL_HEADLESS_LIMIT_MS=1000 BRIVEL_HEADLESS_LOG="$log" "$brivel"
cat "$log"
head -n 1 "$log" | grep -q "^title	" || { echo "no title line first"; exit 1; }
tail -n 1 "$log" | grep -qx "exit	0" || { echo "no orderly exit last"; exit 1; }

#!/bin/sh
# Read marks across runs of a fresh install: the first run reads line 10 of the start script and ends
# through system_end, which must make the save folder and write the marks; the second run finds the
# line read.
. "$(dirname "$0")/game_run.sh"
run() {
    XDG_CONFIG_HOME="$work/config" BRIVEL_PLATFORM=headless BRIVEL_HEADLESS_LIMIT_MS=2000 BRIVEL_HEADLESS_LOG="$work/$1.log" "$brivel" ||
        fail "run $1 ended with $?"
    cat "$1.log"
    grep "^box	" "$1.log" | head -n 1 | grep -qx "box	ok	read marks	$2 	ok" || fail "run $1 does not show $2"
    tail -n 1 "$1.log" | grep -qx "exit	0" || fail "run $1 has no orderly exit last"
}
[ ! -e savedata ] || fail "the game already has a save folder"
run first 0
[ -s savedata/brivel_readmark.bvd ] || fail "no read-mark file after the first run"
run second 1

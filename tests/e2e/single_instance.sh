#!/bin/sh
# A second instance of a running game says so and ends with 0; the first runs on and ends in order
# when it is asked to (SIGTERM), without a question.
. "$(dirname "$0")/game_run.sh"
. "$here/store.sh"
start_game first ok
wait_for first "^box	ok	window state	0 	ok"
code=0
XDG_CONFIG_HOME="$work/config" BRIVEL_PLATFORM=headless BRIVEL_HEADLESS_LIMIT_MS=1000 \
    BRIVEL_HEADLESS_LOG="$work/second.log" "$brivel" || code=$?
[ $code = 0 ] || fail "the second instance ended with $code"
grep -qx "box	ok	window state	既に起動中です	ok" second.log || fail "the second instance was not boxed"
[ "$(grep -c "^box" second.log)" = 1 ] || fail "the second instance showed more"
kill -0 $game_pid || fail "the first instance did not run on"
kill -TERM $game_pid
code=0
wait $game_pid || code=$?
[ $code = 0 ] || fail "the first instance ended with $code"
tail -n 1 first.log | grep -qx "exit	0" || fail "the first instance did not end in order"
[ "$(value AbnormalTerminateFlg)" = 0 ] || fail "the signalled end left the crash flag"

#!/bin/sh
# A start script without "$init@GLOBAL": the program shows the message and takes its orderly exit.
. "$(dirname "$0")/game_run.sh"
run_game 1000 ""
grep -qx "box	ok	no init	\[start.bsv\]に \$init@GLOBAL 関数がありません	ok" headless.log || fail "no message"
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"

#!/bin/sh
# A start script without entry is reported once; the program then waits without end, serving its
# window, until the clock limit ends it in order.
. "$(dirname "$0")/game_run.sh"
run_game 3000 retry > /dev/null
grep "^box	" headless.log | cut -f 2,4 > boxes.txt
printf 'retrycancel\t[start.bvs]実行関数が設定されていません。\n' > expected.txt
diff expected.txt boxes.txt || fail "the boxes differ"
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"

#!/bin/sh
# The built-ins of threads, events, script calls, skipping and the clock called once through the whole
# program (system_calls/start.asm and second.asm), a development run: no box but the last, which holds
# the values the script kept, the last one first: skipping off, the flags of the preferred read skip,
# the first suspend, the choices and the fast skip taken as set, the start script's read marks, 0,
# Japanese, speed and difficulty 1, a development run, the cursor shown before, no clicks, the event's
# 9 (the handler gone before the second sending), the ended thread gone, the library's 6 + 1, twice 4
# and 21, and the 42 carried by the go to "start" and to "$final@GLOBAL". The read-skip preference
# set is in the store.
. "$(dirname "$0")/game_run.sh"
run_game 3000 "ok"
grep "^box	" headless.log | cut -f 4 > boxes.txt
cat > expected.txt <<END
0 2 1 1 1 1 1 1 0 1041 1 1 1 1 0 9 0 7 8 42 42 
END
diff expected.txt boxes.txt || fail "the boxes differ"
key_folder="$work/config/brivel/k_software/k_brivel_system/k_brivel_runtime"
grep -q "	FastModeFlg_AR	1\$" "$key_folder/values.txt" || fail "no read-skip preference stored"
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"

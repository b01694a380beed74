#!/bin/sh
# Every mahjong built-in once through the whole program (mahjong_calls/start.asm), a development run
# with no box but the last: the pinfu hand scores 10 (30 fu) and waits on two kinds without its last
# tile, it can reach but not kan; the melds on it move its tiles as fixed; an East wind drawn by kind
# is kind 31; the winds give the human seat 3; the random wall's draws are told by being tiles, the computers'
# calls and the settlement by being 0 or 1. The last box holds the values kept, the last one first.
. "$(dirname "$0")/game_run.sh"
run_game 3000 "ok"
grep "^box	" headless.log | cut -f 4 > boxes.txt
cat > expected.txt <<END
1 1 1 1 1 1 1 0 1 1 600 3 31 0 0 270 280 290 0 1 0 2 30 1 10 
END
diff expected.txt boxes.txt || fail "the boxes differ"
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"

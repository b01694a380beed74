#!/bin/sh
# Every audio built-in once through the whole program (audio_calls/start.asm), a development run: the
# two channel numbers out of range are reported in boxes naming their lines, answered with Retry;
# every other call goes by without a box, the waits on nothing end at once, and the last box holds
# the values the script kept, the last one first (a "\" written "\\" in the log).
. "$(dirname "$0")/game_run.sh"
run_game 3000 "retry,retry,ok"
grep "^box	" headless.log | cut -f 4 > boxes.txt
cat > expected.txt <<END
START.BVO(109) : sound_ch : chは0～19です
START.BVO(110) : voice_ch_stat : chは0～19です
1 vgone se\\\\gone se\\\\gone 0 1 a.wav 1 a.wav 1 a.wav 1 a.wav 1 1 22050 
END
diff expected.txt boxes.txt || fail "the boxes differ"
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"

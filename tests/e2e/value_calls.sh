#!/bin/sh
# Every number, text, variable, array and text-file built-in once through the whole program
# (value_calls/start.asm), a development run: the missing variable read by get_variable is reported in
# a box naming its line, answered with Retry; the save dialog of textfile_create, answered OK, places
# notes.txt in the game folder (the desktop here), which the script then reads back as a data file.
# The last box holds the values the script kept, the last one first: the headless clock's date and
# time, a roll of rand(6) and then the rest.
. "$(dirname "$0")/game_run.sh"
export XDG_DESKTOP_DIR="$work"
export BRIVEL_HEADLESS_INPUT="$here/value_calls/input.txt"
run_game 3000 "retry,ok"
grep "^box	" headless.log | cut -f 4 > boxes.txt
roll=$(tail -n 1 boxes.txt | cut -d ' ' -f 3)
case $roll in [0-5]) ;; *) fail "rand(6) gave $roll" ;; esac
sed -i '$s/^\([^ ]* [^ ]*\) [0-5] /\1 ROLL /' boxes.txt
cat > expected.txt <<END
START.BVO(43) : get_variable : 変数[ #gone@GLOBAL ]は存在しません
26/01/01 00:00:00 ROLL fourth rest of it two 12 0 one 0.000000 9 x 1.500000 7 0 0 kept kept 0 891568578 891568578 b c 3 -1 0 1 6 MIXED mixed ef cde ab 4 76 ABCD -42 -2 9 7 
END
diff expected.txt boxes.txt || fail "the boxes differ"
printf '12,"two",rest of it\n; only a comment\n\nfourth\n' | cmp - notes.txt || fail "notes.txt holds other text"
grep -qx "dialog_end	SAVEFILE	1" headless.log || fail "the save dialog did not end with OK"
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"

#!/bin/sh
# Input through the whole program (input/start.asm, driven by input/input.txt): a click ends a wait,
# the script reads a key, hit areas follow the mouse, the cursor keys, Return and a shortcut, CapsLock
# skips, and a drag is reported by the gestures.
. "$(dirname "$0")/game_run.sh"
export BRIVEL_HEADLESS_INPUT="$here/input/input.txt"
run_game 8000 ""
grep "^box	" headless.log | cut -f 4 > boxes.txt
cat > expected.txt <<END
1 
A 
101 
201 
102 
202 
101 
301 
201 
102 
302 
skipping 
400 
4100 
405 
END
diff expected.txt boxes.txt || fail "the boxes differ"
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"

# A line that does not parse ends the program before start-up, naming the line, with exit code -1.
printf '0 move 1 1\n10 key down a\n' > bad.txt
code=0
XDG_CONFIG_HOME="$work/config" BRIVEL_PLATFORM=headless BRIVEL_HEADLESS_INPUT=bad.txt "$brivel" 2> err.txt || code=$?
cat err.txt
[ "$code" = 255 ] || fail "a bad input file ends with $code"
grep -q "BRIVEL_HEADLESS_INPUT line 2" err.txt || fail "the bad line is not named"

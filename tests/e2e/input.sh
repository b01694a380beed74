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

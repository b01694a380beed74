#!/bin/sh
# Every input built-in once through the whole program (input_calls/start.asm, driven by
# input_calls/input.txt); the last box holds the values the script kept, the last one first.
. "$(dirname "$0")/game_run.sh"
export BRIVEL_HEADLESS_INPUT="$here/input_calls/input.txt"
run_game 5000 ""
grep "^box	" headless.log | cut -f 4 > boxes.txt
# Read first to last: right press, the click less the offset (100, 70), the system-menu section's
# two, the pad mode, JoyUse read back and set, the y set virtually and the x set for real with their
# two, input enabled and disabled (while it was allowed), unlocked and locked (while it was not),
# the pointer in view, four presses (CapsLock also the skip button), skipping everything and
# CapsLock latched, Page Up held.
cat > expected.txt <<END
1 100070 0 0 1 1 1 40 0 200 0 0 -1 0 1 1 4 1 1 8 
END
diff expected.txt boxes.txt || fail "the boxes differ"
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"
. "$here/store.sh"
[ "$(value JoyUse)" = 1 ] || fail "JoyUse stored as '$(value JoyUse)'"

#!/bin/sh
# Plays the demo with demo_input.txt: past the click that goes on, the mouse puts the picture over
# button 1, the Right key moves the focus and the picture to button 2, Return chooses it, and a drag
# of the left button leaves the picture's corner at 250, 260. Only the greeting box shows.
. "$(dirname "$0")/game_run.sh"
export BRIVEL_HEADLESS_INPUT="$here/demo_input.txt"
run_game 5000 ok
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"
[ "$(grep -c "^box	" headless.log)" = 1 ] || fail "more boxes than the greeting"
# After the drop the tabbed configuration opens; with no dialog line left it takes its default.
grep -qx "dialog	CONFIG_ALL" headless.log || fail "the configuration did not open after the drop"
# Nothing paints under a moving sprite, so the picture leaves its corners behind: at button 1's
# place, at button 2's and at the end of the drag.
"$here/png_check.py" shot.png - 40,140=0,0,128 480,140=0,0,128 250,260=0,0,128 449,359=255,255,128 \
    249,260=0,0,0 250,259=0,0,0 || fail "the picture did not follow the buttons and the drag"

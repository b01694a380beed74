#!/bin/sh
# The shrink mode through the whole program (shrink/start.asm): a 1600 x 1200 game with a free client
# area on a 1080-pixel screen starts in a window placed at half its size (800 x 600 and the status
# bar's room); window_shrink stores mode 2 and reports the mode stored before, then the new one. The
# screenshot shows the picture (200 x 100 at 0, 200) at exactly half size: each pixel the mean of its
# 2 x 2 block, row 132 too, whose block lies on both sides of a tile edge (1200 / 9 does not divide).
. "$(dirname "$0")/game_run.sh"
run_game 5000 ""
grep "^box	" headless.log | cut -f 4 > boxes.txt
printf '0 \n2 \n' > expected.txt
diff expected.txt boxes.txt || fail "the boxes differ"
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"
# The picture's pixel (x, y) is (x * 255 / 199, y * 255 / 99, 128); these are the 2 x 2 means.
"$here/png_check.py" shot.png 800x621 0,99=0,0,0 0,100=0,1,128 99,149=254,253,128 0,132=0,165,128 \
    50,132=128,165,128 99,132=254,165,128 100,132=0,0,0 0,150=0,0,0 || fail "the screen is not shown at half size"

#!/bin/sh
# The message window through the whole program (message/start.asm): the script puts the window on the
# screen page at 40, 380 (560 x 80), sets a 24-pixel font and white text, and shows one line of
# Japanese text. Its box shows the window open, the page text kept and the cursor still on the first
# line; the screenshot holds ink inside the window's first line and none outside the window.
. "$(dirname "$0")/game_run.sh"
run_game 3000 "ok"
grep "^box	" headless.log | cut -f 4 > boxes.txt
echo "1 こんにちは、世界。 0 " > expected.txt
diff expected.txt boxes.txt || fail "the box differs"
python3 - "$here" shot.png <<'END' || fail "the screenshot does not show the text in the window"
import sys
sys.path.insert(0, sys.argv[1])
from png_check import read_png
width, height, rows = read_png(sys.argv[2])
def inked(x0, y0, x1, y1):
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if any(rows[y][3 * x:3 * x + 3]))
line, outside = inked(40, 380, 600, 404), inked(0, 0, width, 370)
print("ink in the first line", line, "above the window", outside)
sys.exit(0 if line > 50 and outside == 0 else 1)
END

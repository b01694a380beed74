#!/bin/sh
# Plays the demo headless and checks its logo in the first half second, then what it logged: the
# window title first, the greeting box that the start event's handler shows, and the debug-log entry
# of the hello script with its call chain.
# The demo then shows its picture (a 200 x 100 gradient: red x * 255 / 199, green y * 255 / 99,
# blue 128) at 120, 80, the same picture drawn through its mask (transparency x * 255 / 199) onto a
# black page at 0, 380, a copy drawn through sepia, mosaic and an overlay fill at 420, 380, and
# shows a quotation in a message window with its speaker's name in a popup and a caption under the
# picture, and waits until the program is ended: the run ends at the clock limit with
# exit code 0, the orderly end writes the read marks, and the screenshot holds the presented screen.
. "$(dirname "$0")/game_run.sh"
# First the logo: the picture in the middle of the screen, black around it, no movie yet.
run_game 250 ok > /dev/null
"$here/png_check.py" shot.png - 220,190=0,0,128 419,289=255,255,128 219,190=0,0,0 420,289=0,0,0 ||
    fail "the screenshot does not show the logo"
grep -q "^box	" headless.log && fail "a box before the logo's end"
rm -f debugout.log shot.png
run_game 5000 ok,cancel
head -n 1 headless.log | grep -qx "title	ＢＲＩＶＥＬ　デモ" || fail "no title line first"
grep "^box	" headless.log | head -n 1 | grep -qx "box	ok	ＢＲＩＶＥＬ　デモ	ようこそ、ＢＲＩＶＥＬへ。 	ok" ||
    fail "no greeting box first"
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"
[ "$(grep -c "^box	" headless.log)" = 1 ] || fail "more boxes than the greeting"
[ -s savedata/brivel_readmark.bvd ] || fail "no read-mark file"
# The debug log of the development run, stamped with the headless clock's date.
iconv -f CP932 -t UTF-8 debugout.log | head -n 4 > log.txt
cat > expected.txt <<END
260101_0000 hello 3 
hello.bvs(6)
start.bvs(28)
-------------------
END
diff expected.txt log.txt || fail "the debug log differs"
# The screenshot: the picture's corners and middle where the sprite stands, black around it.
[ -s shot.png ] || fail "no screenshot"
"$here/png_check.py" shot.png - 120,80=0,0,128 220,130=128,128,128 319,179=255,255,128 119,80=0,0,0 \
    120,79=0,0,0 320,179=0,0,0 319,180=0,0,0 || fail "the screenshot does not show the picture"
# Through the mask: opaque at the left edge; at x 100 the transparency is 128, so each channel is
# s * (257 - 129) >> 8 of the picture's 128; clear at the right edge, where the black page shows.
"$here/png_check.py" shot.png - 0,430=0,128,128 100,430=64,64,64 199,430=0,0,0 0,380=0,0,128 \
    200,430=0,0,0 || fail "the screenshot does not show the masked picture"
# The effects: sepia of (0, 0, 128) at the copy's corner, the overlay of (240, 128, 32) on its right.
"$here/png_check.py" shot.png - 420,380=31,44,72 553,380=245,0,33 619,479=255,255,33 || fail "the effects differ"
# The message window at 330, 10: the quotation's first line full, its second line (the character
# before "。" carried over with it) starting after the hanging indent of "「".
python3 - "$here" shot.png <<'END' || fail "the message window does not show the quotation in two lines"
import sys
sys.path.insert(0, sys.argv[1])
from png_check import read_png
width, height, rows = read_png(sys.argv[2])
def inked(x0, y0, x1, y1):
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if any(rows[y][3 * x:3 * x + 3]))
first, second, indent = inked(330, 10, 630, 34), inked(330, 34, 630, 58), inked(330, 34, 350, 58)
print("ink: first line", first, "second line", second, "in the indent", indent)
sys.exit(0 if first > 300 and second > 50 and indent == 0 else 1)
END
# The speaker's name popup under the window (dark blue, 330, 74, 140 x 26) with the name in it, and
# the caption written straight onto the page under the picture.
"$here/png_check.py" shot.png - 331,75=16,48,96 469,99=16,48,96 330,100=0,0,0 || fail "no name popup"
python3 - "$here" shot.png <<'END' || fail "the name or the caption is missing"
import sys
sys.path.insert(0, sys.argv[1])
from png_check import read_png
width, height, rows = read_png(sys.argv[2])
def count(x0, y0, x1, y1, test):
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if test(tuple(rows[y][3 * x:3 * x + 3])))
name = count(330, 74, 470, 100, lambda p: p != (16, 48, 96))
caption = count(120, 190, 320, 220, any)
print("ink: name", name, "caption", caption)
sys.exit(0 if name > 50 and caption > 100 else 1)
END

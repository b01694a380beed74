#!/bin/sh
# The drawing built-ins through the whole program (draw/start.asm) on the demo's picture (red
# x * 255 / 199, green y * 255 / 99, blue 128), shown at 120, 80. The screenshot is checked against
# the colour formulas: the sepia gradient on columns 0 .. 59, uniform mosaic blocks of 10 x 10 on
# columns 70 .. 129 (each the mean of pixels of its own block, blue staying 128), the overlay fill on
# columns 140 .. 199, the untouched columns between. Then the boxes in order: the point outside the
# page and the packed colour, the missing source, the missing page.
. "$(dirname "$0")/game_run.sh"
run_game 5000 "ok,retry,retry"
grep "^box	" headless.log | cut -f 4 > boxes.txt
cat > expected.txt <<END
-1 8388863 
START.BVO(50) : grp_copy : 転送元ページが存在しません
START.BVO(50) : grp_point_get : ページが存在しません
END
diff expected.txt boxes.txt || fail "the boxes differ"
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"
python3 - "$here" shot.png <<'END' || fail "the screenshot does not follow the formulas"
import sys
sys.path.insert(0, sys.argv[1])
from png_check import read_png

width, height, rows = read_png(sys.argv[2])
def shown(x, y):
    return tuple(rows[80 + y][3 * (120 + x):3 * (120 + x) + 3])
def picture(x, y):
    return (x * 255 // 199, y * 255 // 99, 128)
def sepia(r, g, b):
    dark, light = (0x40, 0x20, 0x10), (0xFF, 0xE0, 0xC0)
    o = 2 * r + 4 * g + b + 1
    return tuple((light[i] * o + dark[i] * (2049 - o)) >> 11 for i in range(3))
def overlay(p, k):
    return 2 * p * k // 255 if p < 128 else 2 * (p + k - p * k // 255) - 255
bad = []
for y in range(100):
    for x in range(200):
        got = shown(x, y)
        if x < 60:
            want = sepia(*picture(x, y))
        elif 70 <= x < 130:
            x0, y0 = 70 + (x - 70) // 10 * 10, y // 10 * 10
            want = shown(x0, y0)
            reds = [picture(i, y0)[0] for i in range(x0, x0 + 10)]
            greens = [picture(x0, j)[1] for j in range(y0, y0 + 10)]
            if not (min(reds) <= want[0] <= max(reds) and min(greens) <= want[1] <= max(greens) and want[2] == 128):
                bad.append("block %d,%d is %s" % (x0, y0, want))
        elif x >= 140:
            want = tuple(overlay(p, k) for p, k in zip(picture(x, y), (0xC0, 0x80, 0x40)))
        else:
            want = picture(x, y)
        if got != want:
            bad.append("pixel %d,%d is %s, not %s" % (x, y, got, want))
print("\n".join(bad[:10]))
sys.exit(1 if bad else 0)
END

#!/bin/sh
# Vertical writing through the whole program (vertical_text/start.asm): "、" drawn in a vertical face
# takes its vertical form, which sits high right in its cell (the horizontal form sits low left).
. "$(dirname "$0")/game_run.sh"
run_game 1000 ""
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"
python3 - "$here" shot.png <<'END' || fail "the comma is not in its vertical form"
import sys
sys.path.insert(0, sys.argv[1])
from png_check import read_png
width, height, rows = read_png(sys.argv[2])
ink = [(x, y) for y in range(height) for x in range(width) if any(rows[y][3 * x:3 * x + 3])]  # on black
print("ink", len(ink), "from", min(ink, default=None), "to", max(ink, default=None))
# The cell: the column 160 .. 199, rows 100 .. 139.
inside = all(160 <= x < 200 and 100 <= y < 140 for x, y in ink)
high_right = all(x >= 180 and y < 120 for x, y in ink)
sys.exit(0 if ink and inside and high_right else 1)
END

#!/bin/sh
# The page, drawing, view and sprite built-ins of sprite_calls/start.asm, each called once through the
# whole program. The last box holds the values the script kept, the last one first: the bottom-right
# pixel of the logo loaded as a page with transparency (0x80FFFF), the logo's pixel pasted onto a
# page, the scales set, the position after the move and its duration, the existence questions, the
# full-screen size, the packed colour, then the pixels of the pages drawn on (A, B, N).
# The screenshot, scrolled by the view offset of 10, 5, shows the logo's top-left 100 x 50 centred on
# 300, 200 (red x * 255 / 199, green y * 255 / 99, blue 128), and page B centred on 100, 100, 1.5
# times as wide and half as high: 60 x 20 with its reversed corner, its halved left half and its
# right half.
. "$(dirname "$0")/game_run.sh"
run_game 3000 "ok"
grep "^box	" headless.log | cut -f 4 > boxes.txt
# A: 0x040810 (0, 20) the half-transparent tabled copy, 0xF7EFDF (30, 30) the table copy of B's
# corner, 0x102040 (35, 5) the plain rotation, (0, 30) the stretch, (0, 0) the swap, 0x040810 (20, 20)
# the blend at level 191. B: 0xF7EFDF (0, 0) blended, halved and reversed, 0 (30, 0) swapped with A,
# 255 (39, 39) the point. N: 127 = T[128], 144 the screen form, 32 the multiply (grey palette).
cat > expected.txt <<END
8454143 8388608 0.500000 1.500000 200 300 100 1 480 640 1 1 67305985 16248799 264208 1056832 1056832 264208 1056832 255 0 16248799 8355711 9474192 2105376 
END
diff expected.txt boxes.txt || fail "the boxes differ"
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"
python3 "$here/png_check.py" shot.png - 259,205=0,0,0 260,180=0,0,128 310,205=64,64,128 359,229=126,126,128 \
    360,205=0,0,0 310,179=0,0,0 310,230=0,0,0 || fail "the logo is not where it was moved"
python3 "$here/png_check.py" shot.png - 85,97=223,239,247 88,105=32,16,8 130,105=64,32,16 110,93=0,0,0 \
    110,116=0,0,0 78,105=0,0,0 141,105=0,0,0 || fail "page B is not shown scaled at 100, 100"

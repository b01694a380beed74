#!/bin/sh
# Movies through the whole program (movie/start.asm, the test movies in "movie\"): the missing movie's
# box of a development run; the texture page red at 300 ms and blue at 1,500 ms; the window movie's
# wait ending with the movie (about two seconds); the window movie's last picture (blue) inside its
# rectangle of the screenshot with the grey screen around it; the tone in the mix; and the crash flag
# back at "0" in the store.
. "$(dirname "$0")/game_run.sh"
XDG_CONFIG_HOME="$work/config" BRIVEL_PLATFORM=headless BRIVEL_HEADLESS_LIMIT_MS=5000 \
    BRIVEL_HEADLESS_ANSWERS="retry,ok,ok" BRIVEL_HEADLESS_LOG="$work/headless.log" \
    BRIVEL_HEADLESS_SCREENSHOT="$work/shot.png" BRIVEL_HEADLESS_AUDIO="$work/mix.wav" "$brivel" || true
cat headless.log
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"
grep "^box	" headless.log | cut -f 4 > boxes.txt
head -n 1 boxes.txt | grep -q "movie_play : ムービーファイル\[none.mpg\]が存在しません" || fail "no missing-movie box first"
python3 - boxes.txt <<'END' || fail "the texture or the wait differs"
import sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
blue, red = (int(v) for v in lines[1].split())  # the first argument shows first
waited, stat = (int(v) for v in lines[2].split())
def near(bgr, rgb):
    got = ((bgr & 255), (bgr >> 8) & 255, (bgr >> 16) & 255)
    return all(abs(a - b) <= 32 for a, b in zip(got, rgb))
print("texture", hex(red), hex(blue), "movie_stat", stat, "waited", waited)
sys.exit(0 if near(red, (255, 0, 0)) and near(blue, (0, 0, 255)) and stat == 0 and 1900 <= waited <= 2200 else 1)
END
python3 - "$here" shot.png <<'END' || fail "the screenshot does not show the movie in its rectangle"
import sys
sys.path.insert(0, sys.argv[1])
from png_check import read_png
width, height, rows = read_png(sys.argv[2])
def px(x, y):
    return tuple(rows[y][3 * x:3 * x + 3])
def near(p, q):
    return all(abs(a - b) <= 32 for a, b in zip(p, q))
inside = [px(100, 50), px(200, 120), px(299, 199)]
outside = [px(99, 120), px(300, 120), px(200, 49), px(200, 200)]
print("inside", inside, "outside", outside)
sys.exit(0 if all(near(p, (0, 0, 255)) for p in inside) and all(p == (64, 64, 64) for p in outside) else 1)
END
python3 - mix.wav <<'END' || fail "no tone in the mix"
import struct, sys
data = open(sys.argv[1], "rb").read()
rate = struct.unpack("<I", data[24:28])[0]
frames = struct.unpack("<%dh" % ((len(data) - 44) // 2), data[44:])
left = frames[0::2]
part = left[2 * rate:3 * rate]  # the window movie's second second
crossings = sum(1 for a, b in zip(part, part[1:]) if (a < 0) != (b < 0))
peak = max(abs(v) for v in part)
print("rate", rate, "crossings", crossings, "peak", peak)
sys.exit(0 if 800 <= crossings <= 960 and peak > 1000 else 1)
END
grep -rh "AbnormalMovieTerminateFlg" config | grep -q "	0$" || fail "the crash flag is not back at 0"
# Decoded in step with the clock: a second run presents the same pictures and mixes the same sound.
mv shot.png shot1.png
mv mix.wav mix1.wav
XDG_CONFIG_HOME="$work/config2" BRIVEL_PLATFORM=headless BRIVEL_HEADLESS_LIMIT_MS=5000 \
    BRIVEL_HEADLESS_ANSWERS="retry,ok,ok" BRIVEL_HEADLESS_SCREENSHOT="$work/shot.png" \
    BRIVEL_HEADLESS_AUDIO="$work/mix.wav" "$brivel" || true
cmp -s shot.png shot1.png || fail "the second run presented other pictures"
cmp -s mix.wav mix1.wav || fail "the second run mixed other sound"

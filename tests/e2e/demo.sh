#!/bin/sh
# Plays the demo headless and checks what it logged: the window title first, the greeting box that
# the start event's handler shows, and the debug-log entry of the hello script with its call chain.
# The demo then shows its picture (a 200 x 100 gradient: red x * 255 / 199, green y * 255 / 99,
# blue 128) at 120, 80 and waits until the program is ended: the run ends at the clock limit with
# exit code 0, the orderly end writes the read marks, and the screenshot holds the presented screen.
. "$(dirname "$0")/fresh_game.sh"
rm -f debugout.log
BRIVEL_PLATFORM=headless BRIVEL_HEADLESS_LIMIT_MS=5000 BRIVEL_HEADLESS_ANSWERS=ok,cancel \
    BRIVEL_HEADLESS_LOG="$work/headless.log" BRIVEL_HEADLESS_SCREENSHOT="$work/shot.png" "$brivel" || true
cat headless.log
fail() { echo "$1"; exit 1; }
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
python3 - shot.png <<'END' || fail "the screenshot does not show the picture"
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n"
pos, idat = 8, b""
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b"IHDR":
        width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        assert (depth, colour, interlace) == (8, 2, 0)
    elif kind == b"IDAT":
        idat += body
    pos += 12 + length
raw, stride, rows, prev = zlib.decompress(idat), width * 3, [], bytearray(width * 3)
for y in range(height):
    kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - 3] if i >= 3 else 0
        b, c = prev[i], prev[i - 3] if i >= 3 else 0
        p = a + b - c
        pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
        pred = [0, a, b, (a + b) // 2, a if pa <= pb and pa <= pc else b if pb <= pc else c][kind]
        line[i] = (line[i] + pred) & 255
    rows.append(line)
    prev = line
def pixel(x, y):
    return tuple(rows[y][3 * x:3 * x + 3])
expected = {(120, 80): (0, 0, 128), (220, 130): (128, 128, 128), (319, 179): (255, 255, 128),
            (119, 80): (0, 0, 0), (120, 79): (0, 0, 0), (320, 179): (0, 0, 0), (319, 180): (0, 0, 0)}
bad = {at: pixel(*at) for at, colour in expected.items() if pixel(*at) != colour}
if bad:
    print("pixels differ:", bad)
    sys.exit(1)
END

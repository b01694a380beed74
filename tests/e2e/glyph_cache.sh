#!/bin/sh
# Start-up builds the glyph cache file of the settings' font under savedata: a whole file of the
# face and sizes asked for. With LOADSAVEDISABLE set no file is made.
. "$(dirname "$0")/game_run.sh"
file="savedata/fc_ＭＳ ゴシック_040x080.fcd"
run_game 2000 ""
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit"
[ -s "$file" ] || fail "no glyph cache file"
python3 - "$file" <<'PY' || fail "the glyph cache file is not whole"
import struct, sys
b = open(sys.argv[1], "rb").read()
face = b[:260].split(b"\0")[0].decode("cp932")
w4, h4 = struct.unpack_from("<ii", b, 260)
used, ref = struct.unpack_from("<II", b, 327952)
glyphs = sum(1 for a in b[268:268 + 65536] if a)
assert face == "ＭＳ ゴシック" and (w4, h4) == (40, 80), (face, w4, h4)
assert ref == 0 and len(b) == 327960 + used and glyphs == 2222, (ref, len(b), used, glyphs)
PY
rm -rf savedata
printf 'LOADSAVEDISABLE\t1\n' >> brivel.env
run_game 2000 ""
[ ! -e "$file" ] || fail "a glyph cache file was written with LOADSAVEDISABLE"

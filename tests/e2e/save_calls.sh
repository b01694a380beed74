#!/bin/sh
# Every save built-in once (save_calls/start.asm): the last box holds the values the script kept, the
# last one first: the headless clock's date, the switches' previous states and the menu switch off,
# the seen scene found under another case, the red square's pixel of the shrunk copy and of both
# thumbnails put back, their results, slot 1's title gone after the delete, the results of the delete
# and the copy, slot 1's date, its new title and the save point's title. Slot 2 is the copy with the
# new title, slot 1 is gone, and the system data file's seen table starts with the scene's key.
. "$(dirname "$0")/game_run.sh"
run_game 3000 ok
grep "^box	" headless.log | cut -f 4 > boxes.txt
[ "$(wc -l < boxes.txt)" -eq 1 ] || fail "not one box"
stamp='[0-9][0-9]/[0-9][0-9]/[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'
grep -qx "01/01/26 00:00:0[0-9] 1 1 1 1 0 255 255 255 0 0  -1 -1 $stamp renamed first title " boxes.txt ||
    fail "the values differ"
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"
[ ! -e savedata/brivel_0001.sav ] || fail "slot 1 was not deleted"
head -c 16 savedata/brivel_0002.sav | grep -q "BrivelSavV1.105" || fail "slot 2 is no save file"
head -c 528 savedata/brivel_0002.sav | tail -c 512 | tr -d '\0' | grep -qx renamed || fail "slot 2 lacks the new title"
python3 - savedata/brivel_system.bvd <<'END' || fail "the seen table does not start with the scene's key"
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
sys.exit(0 if data[24:32] == struct.pack("<II", zlib.crc32(b"scene\\one"), 0) else 1)
END

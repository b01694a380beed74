#!/bin/sh
# The movie built-ins of movie_calls/start.asm with the MCI window method: the one-second segment
# waited for about a second at a quarter of the repeat's loudness in the mix (the volume lowered for
# that start only), the repeat still playing past the movie's end and stopped.
. "$(dirname "$0")/game_run.sh"
XDG_CONFIG_HOME="$work/config" BRIVEL_PLATFORM=headless BRIVEL_HEADLESS_LIMIT_MS=5000 \
    BRIVEL_HEADLESS_ANSWERS="ok" BRIVEL_HEADLESS_LOG="$work/headless.log" \
    BRIVEL_HEADLESS_AUDIO="$work/mix.wav" "$brivel" || true
cat headless.log
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"
grep "^box	" headless.log | cut -f 4 > boxes.txt
[ "$(wc -l < boxes.txt)" -eq 1 ] || fail "not one box"
read stopped repeating waited < boxes.txt
echo "stopped $stopped repeating $repeating waited $waited"
[ "$stopped" = 0 ] && [ "$repeating" = 1 ] || fail "the repeat did not play on or did not stop"
[ "$waited" -ge 900 ] && [ "$waited" -le 1100 ] || fail "the segment's wait took $waited ms"
python3 - mix.wav <<'END' || fail "the segment's loudness is not a quarter of the repeat's"
import struct, sys
data = open(sys.argv[1], "rb").read()
rate = struct.unpack("<I", data[24:28])[0]
left = struct.unpack("<%dh" % ((len(data) - 44) // 2), data[44:])[0::2]
segment = max(abs(v) for v in left[rate // 10:8 * rate // 10])
repeat = max(abs(v) for v in left[12 * rate // 10:3 * rate])
print("segment peak", segment, "repeat peak", repeat)
sys.exit(0 if repeat > 1000 and 0.2 <= segment / repeat <= 0.3 else 1)
END

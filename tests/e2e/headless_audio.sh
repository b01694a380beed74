#!/bin/sh
# BRIVEL_HEADLESS_AUDIO: the demo's run until the clock limit writes its whole mix at exit, a 16-bit
# stereo PCM WAV file at 44,100 Hz holding at least the 1,500 ms that passed.
. "$(dirname "$0")/game_run.sh"
XDG_CONFIG_HOME="$work/config" BRIVEL_PLATFORM=headless BRIVEL_HEADLESS_LIMIT_MS=1500 BRIVEL_HEADLESS_ANSWERS=ok \
    BRIVEL_HEADLESS_AUDIO="$work/mix.wav" "$brivel" || true
[ -s mix.wav ] || fail "no WAV file"
python3 - mix.wav <<'END' || fail "the WAV file is not the run's mix"
import struct, sys
data = open(sys.argv[1], "rb").read()
riff, size, wave, fmt, fmt_size, tag, channels, rate, per_second, block, bits, tag2, data_size = \
    struct.unpack("<4sI4s4sIHHIIHH4sI", data[:44])
print("rate", rate, "channels", channels, "bits", bits, "frames", data_size // 4)
ok = (riff, wave, fmt, tag2) == (b"RIFF", b"WAVE", b"fmt ", b"data") and size == 36 + data_size and \
    (fmt_size, tag, channels, rate, per_second, block, bits) == (16, 1, 2, 44100, 176400, 4, 16) and \
    data_size == len(data) - 44 and data_size % 4 == 0 and data_size // 4 >= 1500 * 441 // 10
sys.exit(0 if ok else 1)
END

#!/bin/sh
# The sounds of audio_mix/start.asm in the run's mix: the intro (440 Hz) and then its loop (660 Hz)
# at the music's master volume, the sound effect (1760 Hz) and its end, the music at half its
# volume in the middle of its fade-out and gone after it, then the voice (1100 Hz, ADPCM) at the
# voice's full master volume. With ReprotNoVoice on, the missing sound file is reported in a box
# naming its line, and it is written to the debug log.
. "$(dirname "$0")/game_run.sh"
. "$here/store.sh"
set_value ReprotNoVoice 1
XDG_CONFIG_HOME="$work/config" BRIVEL_PLATFORM=headless BRIVEL_HEADLESS_LIMIT_MS=6000 BRIVEL_HEADLESS_ANSWERS=retry \
    BRIVEL_HEADLESS_LOG="$work/headless.log" BRIVEL_HEADLESS_AUDIO="$work/mix.wav" "$brivel" || true
cat headless.log
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"
grep "^box	" headless.log | cut -f 4 > boxes.txt
echo "START.BVO(27) : sound : ファイル[nothing]が存在しません" > expected.txt
diff expected.txt boxes.txt || fail "the boxes differ"
iconv -f CP932 -t UTF-8 debugout.log | grep -qx "260101_0000 sound : ファイル\[nothing\]が存在しません" ||
    fail "no missing-file line in the debug log"
# Levels are fractions of full scale: the music's tones at 0.5 under MusicVolume 650 stand at 0.325.
# A stream is heard from the streaming thread's next visit on, up to half a second after its call:
# each sound lasts long enough to be heard whole in the windows below, wherever it starts.
"$here/mix_check.py" mix.wav \
    "0.55-0.95 440 > 0.25" "0.55-0.95 660 < 0.02" \
    "1.55-2.4 660 > 0.25" "1.55-2.4 440 < 0.02" \
    "2.02-2.18 1760 > 0.15" "2.75-3.0 1760 < 0.01" \
    "2.95-3.05 660 > 0.1" "2.95-3.05 660 < 0.23" \
    "3.65-3.95 rms < 0.005" \
    "4.52-4.88 1100 > 0.3" "5.5-5.9 rms < 0.005" || fail "the mix differs"

#!/bin/sh
# Every settings built-in called once through the whole program (settings_calls/start.asm), a
# development run. The store holds values other than the defaults beforehand, so the getters show
# they read it; the setters' values are in the store afterwards; the font dialog takes OK on its first
# row, the face added to its list; the voices dialog shows the names given; the last box holds the
# values the script kept, the last one first.
. "$(dirname "$0")/game_run.sh"
. "$here/store.sh"
for pair in FontAnti=0 FontBold=1 FontShadow=0 Fuchidori=1 TalkMale=0 TalkFemale=1 VoiceContinue=1 \
    VoicePanning=1 VoiceMusicdown=1 VoiceMusicdownVol=300 VoiceSetupLvl29=250 QuicksaveFailsafe=1; do
    set_value "${pair%=*}" "${pair#*=}"
done
# During the script's wait the voices dialog opens from the menu: of the two checks ticked, the
# second name's stays and the third, left without a name, is gone.
printf '0 dialog ok\n100 menu 40038\n100 dialog check 1005 1\n100 dialog check 1006 1\n100 dialog ok\n' > input.txt
XDG_CONFIG_HOME="$work/config" BRIVEL_PLATFORM=headless BRIVEL_HEADLESS_LIMIT_MS=3000 \
    BRIVEL_HEADLESS_LOG="$work/headless.log" BRIVEL_HEADLESS_INPUT="$work/input.txt" "$brivel" || fail "the run ended with $?"
cat headless.log
grep -qx "dialog_end	SELFONT	1" headless.log || fail "the font dialog did not end with OK"
grep -qx "dialog_end	VOICE_SETUP	1" headless.log || fail "the voices dialog did not end with OK"
grep "^box	" headless.log | cut -f 4 > boxes.txt
echo "Added Face 250 300 1 1 1 0 1 1 0 1 0 0 1 1500 700 Plain Face " > expected.txt
diff expected.txt boxes.txt || fail "the box differs"
for pair in EffectSpeed=700 AutoSpeed=1500 MojiSpeed=40 MusicVolume=800 SoundVolume=600 VoiceVolume=400 \
    QuickloadFailsafe=1 QuicksaveFailsafe=0 VoiceSetupLvl0=1000 VoiceSetupLvl1=0 VoiceSetupLvl2=1000; do
    [ "$(value "${pair%=*}")" = "${pair#*=}" ] || fail "the store holds ${pair%=*} $(value "${pair%=*}"), not ${pair#*=}"
done
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"

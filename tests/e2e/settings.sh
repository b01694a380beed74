#!/bin/sh
# The settings dialogs through the whole program: a first run changes the text speed and the music
# volume through dialog lines and quits; a second run, with no dialog lines, reads them back; a third
# previews another volume and cancels, which stores nothing.
. "$(dirname "$0")/game_run.sh"
run() {
    XDG_CONFIG_HOME="$work/config" BRIVEL_PLATFORM=headless BRIVEL_HEADLESS_LIMIT_MS=2000 \
        BRIVEL_HEADLESS_LOG="$work/$1.log" BRIVEL_HEADLESS_INPUT="$work/$1.txt" "$brivel" || fail "run $1 ended with $?"
    cat "$1.log"
    grep "^box	" "$1.log" | sed -n 1p | grep -qx "box	ok	settings	$2 	ok" || fail "run $1 does not show the speed $2"
    grep "^box	" "$1.log" | sed -n 2p | grep -qx "box	ok	settings	$3 	ok" || fail "run $1 does not show the volume $3"
    tail -n 1 "$1.log" | grep -qx "exit	0" || fail "run $1 has no orderly exit last"
}
printf '0 dialog slider 1002 2500\n0 dialog ok\n0 dialog slider 1001 300\n0 dialog ok\n' > first.txt
run first 2500 300
grep -qx "dialog	SPEEDCONFIG" first.log || fail "no speed dialog logged"
grep -qx "dialog_end	SPEEDCONFIG	1" first.log || fail "the speed dialog did not end with OK"
grep -qx "dialog_end	VOLUMECONFIG	1" first.log || fail "the volume dialog did not end with OK"
: > second.txt
run second 2500 300
grep -qx "dialog_end	VOLUMECONFIG	2" second.log || fail "an unattended dialog does not cancel"
printf '0 dialog cancel\n0 dialog slider 1001 50\n0 dialog cancel\n' > third.txt
run third 2500 300

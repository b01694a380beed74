#!/bin/sh
# Plays the demo with demo_settings.txt: its menu bar has the extra settings item, the speed dialog
# stores the text speed moved, and F5 writes the window's 640 x 480 screen as a BMP file in the
# demo's folder. Without the click that goes on, the tabbed configuration never opens.
. "$(dirname "$0")/game_run.sh"
. "$here/store.sh"
export BRIVEL_HEADLESS_INPUT="$here/demo_settings.txt"
run_game 3000 ok
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"
printf 'dialog\tEXTRASETUP\ndialog_end\tEXTRASETUP\t1\ndialog\tSPEEDCONFIG\ndialog_end\tSPEEDCONFIG\t1\ndialog\tSAVEFILE\ndialog_end\tSAVEFILE\t1\n' \
    > expected.txt
grep "^dialog" headless.log | diff expected.txt - || fail "the dialogs differ"
[ "$(value MojiSpeed)" = 2500 ] || fail "the text speed stored is '$(value MojiSpeed)'"
set -- ＢＲＩＶＥＬ　デモ\(*\).bmp
[ -f "$1" ] || fail "no capture file: $(ls)"
[ "$(stat -c %s "$1")" = $((56 + 4 * 640 * 480)) ] || fail "the capture file has $(stat -c %s "$1") bytes"

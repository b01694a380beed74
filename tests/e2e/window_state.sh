#!/bin/sh
# The window state across runs (window_state/start.asm shows "1 " when it started in full screen and
# goes full screen while the registry value GoFull is 1). A first run opens centred on the 1920 x 1080
# screen and stores that place at its end; a stored place is used and stored again; a run that ends
# in full screen stores WinStat 1 and the next starts in full screen; WinStat is written back as 0 at
# start, so a run killed in full screen leaves 0 and the crash flag, and the next start, a development
# run, offers to discard the HDD cache and opens in a window.
. "$(dirname "$0")/game_run.sh"
. "$here/store.sh"
first_box() { grep "^box	ok	" headless.log | head -n 1 | cut -f 4; }

run_game 3000 ok > /dev/null
[ "$(first_box)" = "0 " ] || fail "the first run did not start in a window"
[ "$(value WinPosX),$(value WinPosY),$(value WinStat)" = "640,300,0" ] ||
    fail "the first run stored $(value WinPosX),$(value WinPosY),$(value WinStat)"
[ "$(value AbnormalTerminateFlg)" = 0 ] || fail "the orderly end left the crash flag"

set_value WinPosX 100
set_value WinPosY 80
run_game 3000 ok > /dev/null
[ "$(value WinPosX),$(value WinPosY)" = "100,80" ] || fail "the stored place was not used"

set_value GoFull 1
run_game 3000 ok > /dev/null
[ "$(value WinStat)" = 1 ] || fail "a run ending in full screen stored WinStat $(value WinStat)"
[ "$(value WinPosX),$(value WinPosY)" = "100,80" ] || fail "the place was stored from full screen"

set_value GoFull 0
start_game killed ok
wait_for killed "^box	ok	window state	1 	ok"
kill -9 $game_pid
wait $game_pid || true
[ "$(value WinStat),$(value AbnormalTerminateFlg)" = "0,1" ] ||
    fail "the killed run left WinStat $(value WinStat) and the crash flag $(value AbnormalTerminateFlg)"

run_game 3000 no,ok > /dev/null
grep "^box	" headless.log | head -n 1 | cut -f 2,3,5 | grep -qx "yesno	異常終了の検出	no" ||
    fail "no offer to discard the HDD cache after the crash"
[ "$(first_box)" = "0 " ] || fail "the run after the crash started in full screen"
[ "$(grep -c "異常終了の検出" headless.log)" = 1 ] || fail "the offer came twice"
run_game 3000 ok > /dev/null
! grep -q "異常終了の検出" headless.log || fail "the offer came again after an orderly end"

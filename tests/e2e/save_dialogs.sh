#!/bin/sh
# The save dialogs driven by dialog lines across runs: F2 saves through LOADSAVE to the slot chosen on
# its second page and, the dialog cancelled, through the save-as dialog to a file by name; the program
# ends and starts again; F3 loads through LOADSAVE (which opens on the page it closed on, its empty
# row not taken) and, cancelled, through the load-by-name dialog. Each load resumes at the save point
# with the saved variables while the persistent count goes on.
. "$(dirname "$0")/game_run.sh"
logged() {
    iconv -f CP932 -t UTF-8 debugout.log | grep '^[0-9]*_' | cut -d ' ' -f 2 | tr '\n' ' '
    rm -f debugout.log
}
dialogs() {
    grep '^dialog' headless.log | tr '\t' ' ' | tr '\n' ',' 
}

export BRIVEL_HEADLESS_INPUT="$here/save_dialogs/first.txt"
run_game 5000 yes
got=$(logged)
[ "$got" = "1thread1runs7a 203saved 0asname " ] || fail "the first run logged: $got"
[ "$(dialogs)" = "dialog LOADSAVE,dialog_end LOADSAVE 1,dialog LOADSAVE,dialog_end LOADSAVE 2,dialog SAVEFILE,dialog_end SAVEFILE 1," ] ||
    fail "the first run's dialogs: $(dialogs)"
[ -f savedata/brivel_0203.sav ] || fail "no save file in slot 203"
[ -f "savedata/by name.sav" ] || fail "no save file by name"
head -c 15 "savedata/by name.sav" | grep -q "BrivelSavV1.105" || fail "the file by name has no magic"

export BRIVEL_HEADLESS_INPUT="$here/save_dialogs/second.txt"
run_game 5000 yes
got=$(logged)
[ "$got" = "2thread2runs14a 1thread2runs7a " ] || fail "the second run logged: $got"
grep -q "^dialog_end	LOADSAVE	1$" headless.log || fail "the load dialog did not end with OK"

export BRIVEL_HEADLESS_INPUT="$here/save_dialogs/third.txt"
run_game 5000 yes
got=$(logged)
[ "$got" = "3thread3runs21a 1thread3runs7a " ] || fail "the third run logged: $got"
[ "$(dialogs)" = "dialog LOADSAVE,dialog_end LOADSAVE 2,dialog OPENFILE,dialog_end OPENFILE 1," ] ||
    fail "the third run's dialogs: $(dialogs)"
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"

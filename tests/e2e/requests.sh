#!/bin/sh
# Keys and menu commands raise the system requests' events, first with the plain menu, then with the
# EDA keys and menu, then with a bar kept hidden until Alt calls it; the close box is answered no,
# then yes, which ends the run before the clock limit.
. "$(dirname "$0")/game_run.sh"
# The names the handlers wrote to the debug log, in order.
logged() {
    iconv -f CP932 -t UTF-8 debugout.log | grep '^260101_' | cut -d ' ' -f 2 | tr '\n' ' '
    rm -f debugout.log
}

export BRIVEL_HEADLESS_INPUT="$here/requests/main.txt"
run_game 20000 no,yes
[ "$(logged)" = "load help load " ] || fail "the plain menu's requests differ"
grep -qx "menu	40010" headless.log || fail "the load command is not logged"
grep -q "^menu	40009" headless.log && fail "a greyed item was taken"
grep "^box	" headless.log | cut -f 2,4,5 > boxes.txt
printf 'yesno\t終了してよろしいですか？\tno\nyesno\t終了してよろしいですか？\tyes\n' > expected.txt
diff expected.txt boxes.txt || fail "the quit question differs"
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"
# The yes ended the run, long before the clock limit.
# After the yes only the tidying titles and the exit follow.
[ "$(sed -n '/	yes$/,$p' headless.log | tail -n +2 | grep -v '^title	')" = "exit	0" ] ||
    fail "the run did not end at the yes"

printf 'TITLEBAR\trequests\nSTARTUP\tstart\nEDAMENU\t1\nNOCONFIG\t1\n' > brivel.env
export BRIVEL_HEADLESS_INPUT="$here/requests/eda.txt"
run_game 20000 yes
got=$(logged)
[ "$got" = "help previous load settings settings " ] || fail "the EDA requests differ: $got"
grep -qx "menu	40030" headless.log || fail "the settings command is not logged"
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"

printf 'TITLEBAR\trequests\nSTARTUP\tstart\nKOSTANEMENU\t1\n' > brivel.env
export BRIVEL_HEADLESS_INPUT="$here/requests/kostane.txt"
run_game 20000 yes
got=$(logged)
[ "$got" = "load " ] || fail "the hidden bar's requests differ: $got"
[ "$(grep -c "^menu	40010" headless.log)" = 1 ] || fail "the hidden bar's item was not taken once"

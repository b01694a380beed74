#!/bin/sh
# Plays the demo with demo_close.txt: the menu's load item and F3 each raise the load request, whose
# handler writes a line to the debug log and opens the load dialog; the close box asks the quit
# question, answered no and then yes, which ends the demo in order long before the clock limit.
. "$(dirname "$0")/game_run.sh"
export BRIVEL_HEADLESS_INPUT="$here/demo_close.txt"
rm -f debugout.log
run_game 20000 ok,no,yes
[ "$(iconv -f CP932 -t UTF-8 debugout.log | grep -c '^260101_.* load request')" = 2 ] ||
    fail "the load requests were not logged twice"
# Each opened the load dialog, which nobody answered: no load.
[ "$(grep -c "^dialog_end	LOADSAVE	2$" headless.log)" = 2 ] || fail "the load dialog did not open twice"
grep "^box	" headless.log | cut -f 4,5 | tail -n 2 > boxes.txt
printf '終了してよろしいですか？\tno\n終了してよろしいですか？\tyes\n' > expected.txt
diff expected.txt boxes.txt || fail "the quit question differs"
# After the yes only the tidying titles and the exit follow.
[ "$(sed -n '/	yes$/,$p' headless.log | tail -n +2 | grep -v '^title	')" = "exit	0" ] ||
    fail "the run did not end at the yes"
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"
[ -s savedata/brivel_readmark.bvd ] || fail "no read-mark file"

#!/bin/sh
# A save with F2, the program ended and started again, a load with F3: the script resumes at its save
# point with the saved variables while the persistent count goes on. Then a quick save and a quick
# load from the menu. The files are save files the engine reads back, and the system data file
# holds the count.
. "$(dirname "$0")/game_run.sh"
logged() {
    iconv -f CP932 -t UTF-8 debugout.log | grep '^[0-9]*_' | cut -d ' ' -f 2 | tr '\n' ' '
    rm -f debugout.log
}

export BRIVEL_HEADLESS_INPUT="$here/saves/first.txt"
run_game 5000 yes
got=$(logged)
[ "$got" = "1thread1runs7a saved " ] || fail "the first run logged: $got"
[ -f savedata/brivel_0001.sav ] || fail "no save file"
[ -f savedata/brivel_system.bvd ] || fail "no system data file"
head -c 15 savedata/brivel_0001.sav | grep -q "BrivelSavV1.105" || fail "the save file has no magic"
# The system data file holds the one persistent variable, as savemake writes it.
printf 'kind system\nvar system runs int 1\n' > system.txt
"$SAVEMAKE" -o expected.bvd system.txt || fail "savemake failed"
cmp expected.bvd savedata/brivel_system.bvd || fail "the system data file differs from savemake's"

export BRIVEL_HEADLESS_INPUT="$here/saves/second.txt"
run_game 5000 yes
got=$(logged)
[ "$got" = "2thread2runs14a 1thread2runs7a " ] || fail "the second run logged: $got"
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"

export BRIVEL_HEADLESS_INPUT="$here/saves/quick.txt"
run_game 5000 ok,ok,yes
got=$(logged)
[ "$got" = "3thread3runs21a 3thread3runs21a " ] || fail "the quick run logged: $got"
[ -f savedata/brivel_quick1.sav ] || fail "no quick save file"
grep "^box	" headless.log | cut -f 4 | head -n 1 | grep -q "クイックセーブしました" || fail "no quick save box"

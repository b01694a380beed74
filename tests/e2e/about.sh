#!/bin/sh
# The version dialog from the help menu in both kinds of run. The development run (the script in the
# loose set "update") opens ABOUTDIALOG_DEBUG: OK stores the check boxes (1014 keeps its default 1)
# and the two texts, the link opens its address, and a right click closes with 2. The packaged run
# (the script moved into the data set, no update set) opens ABOUTDIALOG, whose OK leaves every
# stored option as it was.
. "$(dirname "$0")/game_run.sh"
. "$here/store.sh"
run() {
    XDG_CONFIG_HOME="$work/config" BRIVEL_PLATFORM=headless BRIVEL_HEADLESS_LIMIT_MS=2000 \
        BRIVEL_HEADLESS_LOG="$work/$1.log" BRIVEL_HEADLESS_INPUT="$work/$1.txt" "$brivel" || fail "run $1 ended with $?"
    cat "$1.log"
    tail -n 1 "$1.log" | grep -qx "exit	0" || fail "run $1 has no orderly exit last"
}
dialogs() { grep "^dialog" "$1.log"; }

cat > development.txt <<END
100 menu 40004
100 dialog check 1004 1
100 dialog check 1013 1
100 dialog text 1011 @flag_a @flag_b
100 dialog text 1010 gedit
100 dialog click 1012
100 dialog ok
300 menu 40004
300 dialog check 1005 1
300 dialog rightclick
END
run development
printf 'dialog\tABOUTDIALOG_DEBUG\ndialog_end\tABOUTDIALOG_DEBUG\t1\ndialog\tABOUTDIALOG_DEBUG\ndialog_end\tABOUTDIALOG_DEBUG\t2\n' \
    > expected.txt
dialogs development | diff expected.txt - || fail "the development run's dialogs differ"
grep -qx "open	https://example.com/brivel" development.log || fail "the link did not open its address"
[ "$(value ReprotNoVoice),$(value LogNoVoice),$(value ReprotNoPic),$(value LogNoPic)" = "1,1,0,1" ] ||
    fail "OK stored the options $(value ReprotNoVoice),$(value LogNoVoice),$(value ReprotNoPic),$(value LogNoPic)"
[ "$(value WatchList)" = "@flag_a @flag_b" ] || fail "OK stored the watch list '$(value WatchList)'"
[ "$(value Editor)" = "gedit" ] || fail "OK stored the editor '$(value Editor)'"

mkdir -p data
mv update/start.bvo data/
rm -rf update
printf '100 menu 40004\n100 dialog ok\n' > packaged.txt
run packaged
printf 'dialog\tABOUTDIALOG\ndialog_end\tABOUTDIALOG\t1\n' > expected.txt
dialogs packaged | diff expected.txt - || fail "the packaged run's dialogs differ"
[ "$(value ReprotNoVoice),$(value LogNoVoice)" = "1,1" ] || fail "the packaged OK changed the stored options"
[ "$(value WatchList),$(value Editor)" = "@flag_a @flag_b,gedit" ] || fail "the packaged OK changed the stored texts"

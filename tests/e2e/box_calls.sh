#!/bin/sh
# Every message-box, clipboard, desktop, registry and shell built-in once through the whole program
# (box_calls/start.asm), a development run with a help file, the option ReprotNoPic stored on and a
# folder "more" that the script mounts as a data set, finding ping.wav in it, and unmounts again.
# The boxes show their arguments and are answered in turn (OK boxes give 0, the others 1 for OK,
# Retry or Yes); the debug boxes and the trace write the call chain to the debug log, the trace also
# to the clipboard; the text entry takes OK on its default; the help file and the link go to the
# desktop's opener; the values written land in the store. The last box holds the values the script
# kept, the last one first.
. "$(dirname "$0")/game_run.sh"
. "$(dirname "$0")/store.sh"
echo help > help.txt
mkdir more && cp help.txt more/ping.wav
set_value ReprotNoPic 1
run_game 3000 "cancel,retry,yes,ok,ok,cancel,no,ok,ok,yes,ok,ok,retry,no,ok,ok"
grep -v "^title	" headless.log > events.txt
cat > expected.txt <<'END'
box	okcancel	box calls	okcancel 1 	cancel
box	retrycancel	box calls	retrycancel 2 	retry
box	yesno	box calls	yesno 3 	yes
box	ok	box calls	question 4 	ok
box	okcancel	box calls	question okcancel 	ok
box	retrycancel	box calls	question retrycancel 	cancel
box	yesno	box calls	question yesno 	no
box	ok	box calls	warning 	ok
box	okcancel	box calls	warning okcancel 	ok
box	yesno	box calls	warning yesno 	yes
box	ok	box calls	debug 	ok
box	okcancel	box calls	debug okcancel 	ok
box	retrycancel	box calls	debug retrycancel 	retry
box	yesno	box calls	debug yesno 	no
clipboard	trace 5 \nstart.bvs(34)\n-------------------
box	ok	box calls	trace 5 \nstart.bvs(34)\n-------------------	ok
clipboard	hello
dialog	ENTER_STRING
dialog_end	ENTER_STRING	1
open	help.txt
open	http://example.com/box
box	ok	box calls	0 0 0 taro 0 0 0 1 1 1 0 0 1 taro  0 0 0 0 1 0 0 0 hello 0 0 0 1 1 0 1 1 0 0 0 1 0 1 1 0 	ok
exit	0
END
diff expected.txt events.txt || fail "the events differ"
grep -v "^-*$" debugout.log | sed 's/^[0-9]*_[0-9]* //' | tr '\n' '|' > log.txt
[ "$(cat log.txt)" = "debug |start.bvs(30)|debug okcancel |start.bvs(31)|debug retrycancel |start.bvs(32)|debug yesno |start.bvs(33)|trace 5 |start.bvs(34)|" ] ||
    fail "the debug log differs: $(cat log.txt)"
for pair in Level=7 Hero=taro WatchList=#score FastModeFlg_AR=1; do
    [ "$(value "${pair%%=*}")" = "${pair#*=}" ] || fail "the store holds no $pair"
done
desktop="$work/config/brivel/k_control%20panel/k_desktop/values.txt"
grep -qx "s	TileWallpaper	0" "$desktop" && grep -qx "s	WallpaperStyle	2" "$desktop" ||
    fail "the wallpaper style is not stretched: $(cat "$desktop")"

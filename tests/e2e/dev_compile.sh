#!/bin/sh
# A development copy of the demo: the first run compiles every script it loads before loading it,
# with the compiler's words as the runtime gives them, and plays as the demo does; a second run
# compiles nothing; after a source changes, only that script is compiled again.
. "$(dirname "$0")/game_run.sh"
. "$(dirname "$0")/dev_copy.sh"
run_game 5000 ok,cancel > first.log
grep -qx "box	ok	ＢＲＩＶＥＬ　デモ	ようこそ、ＢＲＩＶＥＬへ。 	ok" first.log || fail "no greeting box"
tail -n 1 first.log | grep -qx "exit	0" || fail "no orderly exit"
[ "$(grep -c "^box	" first.log)" = 1 ] || fail "more boxes than the greeting"
for s in start hello; do
    [ -s "scenario/obj/$s.bvo" ] || fail "no object for $s"
    grep -qx "/s$(pwd -P)/scenario/$s.txt" compile.log || fail "$s was not compiled"
done
# The words: the program beside the source, the switches, the source's full path one word.
head -n 7 compile.log > words.txt
cat > expected.txt <<END
call
$(pwd -P)/scenario/BrivelCompile.exe
/f
/t
/d
/txt
/s$(pwd -P)/scenario/start.txt
END
diff expected.txt words.txt || fail "the compiler's words differ"

rm compile.log
run_game 5000 ok,cancel > second.log
[ ! -e compile.log ] || fail "fresh objects were compiled again: $(cat compile.log)"
grep -qx "box	ok	ＢＲＩＶＥＬ　デモ	ようこそ、ＢＲＩＶＥＬへ。 	ok" second.log || fail "no greeting box the second time"

sleep 0.1
touch scenario/hello.txt
run_game 5000 ok,cancel > third.log
[ "$(grep -c "^call$" compile.log)" = 1 ] || fail "not one compile after the change: $(cat compile.log)"
grep -qx "/s$(pwd -P)/scenario/hello.txt" compile.log || fail "the changed script was not compiled"

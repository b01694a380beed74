#!/bin/sh
# The page, picture and view built-ins with bad handles and names through the whole program
# (page_errors/start.asm), a development run: every report is a box naming the script line, in the
# order of the calls, each answered with Retry, and the script goes on with the fallbacks: the 1 x 1
# stand-in of a missing picture and the size of the picture that is there (200 x 100).
. "$(dirname "$0")/game_run.sh"
run_game 5000 "retry,retry,retry,retry,retry,retry,retry,retry,retry,retry,retry,retry,ok"
grep "^box	" headless.log | cut -f 4 > boxes.txt
cat > expected.txt <<END
START.BVO(16) : page_drawmode : ページが存在しません
START.BVO(19) : page_drawmode : ８ビットページは変更できません
START.BVO(22) : page_len_x : ページが存在しません
START.BVO(24) : page_create : 大きさが０以下のページは作成できません
START.BVO(27) : page_release : ページが存在しません
START.BVO(29) : page_set_antidata : αページが存在しません
START.BVO(32) : pic_unpack : ページが存在しません
START.BVO(35) : pic_unpack : ファイル[nothing]が存在しません
START.BVO(38) : pic_unpack : ファイル[logo.png]を8bitページに転送しています
START.BVO(41) : get_alfapage : 指定ページが存在しません
START.BVO(43) : set_frontbuffer : ページが存在しません
START.BVO(45) : page_create_file : ファイル[nothing_]が存在しません
1 1 200 100 
END
diff expected.txt boxes.txt || fail "the boxes differ"
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"

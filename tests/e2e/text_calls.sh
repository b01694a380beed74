#!/bin/sh
# Every backlog, message-window, voice-log and font built-in once through the whole program
# (text_calls/start.asm), a development run: two window pages (39972 and 39986, before the end at
# 40000) are walked, counted and replayed; a clear while recording is suspended adds no page; a new
# line at the origin after the skip request leaves the cursor; the replay of a quoted line after a
# voice logs the voice, the line's top and its height (the 28-pixel pitch); the missing font file is
# reported in a box naming its line, answered with Retry; the last box holds the values the script
# kept, the last one first.
. "$(dirname "$0")/game_run.sh"
run_game 3000 "retry,ok"
grep "^box	" headless.log | cut -f 4 > boxes.txt
cat > expected.txt <<END
START.BVO(80) : load_font: ファイル[extra.ttf]が存在しません
1 0  vo1 28 380 1 410 200 30 160 20 60 0 1 1 2 二頁目一頁目 39972 39986 39986 39986 39986 2 2 24 二頁目 
END
diff expected.txt boxes.txt || fail "the boxes differ"
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"

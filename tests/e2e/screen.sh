#!/bin/sh
# The screen built-ins through the whole program (screen/start.asm). The script saves the screen page
# with the picture on it and reads it back (640 x 480), saves the picture's page as "small" and makes
# what it reads back the screen page (screen and window 200 x 100), asks for full screen, enters it,
# is taken out of it by the error box of a missing page, and enters and leaves it once more. The
# screenshot holds the saved picture as the screen, with the picture's sprite (moved over from the old
# screen) drawing its corner at 120, 80, and the development status bar's room below.
. "$(dirname "$0")/game_run.sh"
run_game 5000 "ok,ok,ok,ok,retry,ok,retry,ok"
grep "^box	" headless.log | cut -f 4 > boxes.txt
cat > expected.txt <<END
640 480 
200 100 200 100 
0 
1 
START.BVO(56) : set_frontbuffer : ページが存在しません
0 
START.BVO(64) : page_save_kwt : ページが存在しません
0 
END
diff expected.txt boxes.txt || fail "the boxes differ"
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"
[ -s pic_cache/shot.kwt ] && [ -s pic_cache/small.kwt ] || fail "no saved pictures in pic_cache"
[ ! -e pic_cache/none.kwt ] || fail "a missing page was saved"
"$here/png_check.py" shot.png 200x121 0,0=0,0,128 199,0=255,0,128 119,80=152,206,128 120,80=0,0,128 \
    199,99=101,48,128 0,100=0,0,0 199,120=0,0,0 || fail "the screenshot does not show the new screen page"

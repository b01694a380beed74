#!/bin/sh
# F5 saves what the window shows (capture/start.asm: three boxes) as a BMP file, compared byte by
# byte with the file capture_check.py builds from the screenshot (the 640 x 480 screen page at its top
# left, the menu bar's room below). The first run takes the suggested
# name (the window title and the time) and, its default folder "savedata" not being there yet, the
# game's folder, and stores that folder; the next runs type a name there, with the overlay "capture_copyright" laid over the screen, copied
# opaque without a mask and through its 8-bit mask "capture_copyright_" with one.
. "$(dirname "$0")/game_run.sh"
. "$here/store.sh"
mkdir -p data
run() {
    XDG_CONFIG_HOME="$work/config" BRIVEL_PLATFORM=headless BRIVEL_HEADLESS_LIMIT_MS=2000 \
        BRIVEL_HEADLESS_LOG="$work/$1.log" BRIVEL_HEADLESS_INPUT="$work/$1.txt" \
        BRIVEL_HEADLESS_SCREENSHOT="$work/$1.png" "$brivel" || fail "run $1 ended with $?"
    cat "$1.log"
    tail -n 1 "$1.log" | grep -qx "exit	0" || fail "run $1 has no orderly exit last"
    printf 'dialog\tSAVEFILE\ndialog_end\tSAVEFILE\t1\n' > expected.txt
    grep "^dialog" "$1.log" | diff expected.txt - || fail "run $1 did not choose a file"
    [ "$(grep -c "^box	" "$1.log")" = 0 ] || fail "run $1 showed a box"
}
press_f5() { printf '500 key down F5\n520 key up F5\n'; }

# The screenshot shows the boxes (blue, green, red): the comparison is not of two blank screens.
{ press_f5; echo "520 dialog ok"; } > plain.txt
run plain
"$here/png_check.py" plain.png - 0,0=255,0,0 199,99=255,0,0 200,99=32,64,128 300,200=0,255,0 \
    399,249=0,255,0 639,479=32,64,128 || fail "the screen does not show the boxes"
shot="capture(26年01月01日 00時00分00秒).bmp"
[ -f "$shot" ] || fail "no capture under the suggested name: $(ls)"
"$here/capture_check.py" compare plain.png "$shot" none 640x480 || fail "the plain capture differs"
[ "$(value CapFolder)" = "$work" ] || fail "the capture folder stored is '$(value CapFolder)'"

"$here/capture_check.py" overlay data
{ press_f5; echo "520 dialog text 0 opaque.bmp"; echo "520 dialog ok"; } > opaque.txt
run opaque
"$here/capture_check.py" compare opaque.png opaque.bmp opaque 640x480 || fail "the opaque overlay differs"

"$here/capture_check.py" overlay data --mask
{ press_f5; echo "520 dialog text 0 masked.bmp"; echo "520 dialog ok"; } > masked.txt
run masked
"$here/capture_check.py" compare masked.png masked.bmp masked 640x480 || fail "the masked overlay differs"

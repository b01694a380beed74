; One "、" in vertical writing on the screen, white in a 40-pixel face, the column's right edge at
; x 200 and its top at y 100; then the program waits to be ended.
.lines 20
.entry main

.function $init@GLOBAL
    line 6
    ret

main:
    line 10
    push 100
    push 200
    builtin screen_page 0
    builtin_pop fontout_locate 3
    push 0xFFFFFF
    builtin_pop fontout_color 1
    push 40
    pushs "ＭＳ ゴシック"
    builtin_pop fontout_font 2
    pushs "、"
    builtin_pop fontout 1
    builtin_pop frame_wait 0
    push -1
    builtin_pop wait 1
    ret

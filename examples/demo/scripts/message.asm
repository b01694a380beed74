; The message scene: a message window on the screen page at 330, 10 (300 x 60) with a 20-pixel
; font and lines 24 apart, showing a quotation that the window breaks over two lines, its "。" kept off the start of
; the second line.
.lines 20
.entry main

main:
    line 6
    push 60
    push 300
    push 10
    push 330
    builtin screen_page 0
    builtin_pop console_set 5
    push 24
    push -1
    push 20
    pushs "ＭＳ ゴシック"
    builtin_pop console_font 4
    push 0xFFFFFF
    builtin_pop console_color 1
    line 15
    text "「ようこそ、ＢＲＩＶＥＬのデモへ。」"
    msg
    ret

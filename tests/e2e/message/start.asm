; A line of Japanese text in the message window at the bottom of the screen: the window set on the
; screen page, its font and colour, the text laid out by the message step, then the kept page text and
; the cursor shown in a box that the test reads from the log.
.lines 40
.entry main

.function $init@GLOBAL
    line 6
    ret

main:
    line 10
    push 80
    push 560
    push 380
    push 40
    builtin screen_page 0
    builtin_pop console_set 5
    push 24
    pushs "ＭＳ ゴシック"
    builtin_pop console_font 2
    push 0xFFFFFF
    builtin_pop console_color 1
    line 20
    text "こんにちは、世界。"
    msg
    line 24
    builtin console_get_y 0
    builtin console_get_page_text 0
    builtin message_window_is_open 0
    builtin str$ 1
    builtin_pop msgbox 3
    line 30
    push -1
    builtin_pop wait 1
    ret

; A screen of three boxes for the capture, then a wait without end: F5 captures it meanwhile.
; Colours are written blue, green, red from the high byte down; the fourth bytes stay 0.
.lines 20
.entry main

.function $init@GLOBAL
    line 2
    ret

main:
    line 5
    push 0x804020
    push 480
    push 640
    push 0
    push 0
    builtin screen_page 0
    builtin_pop grp_boxfill 6
    line 7
    push 0x0000FF
    push 100
    push 200
    push 0
    push 0
    builtin screen_page 0
    builtin_pop grp_boxfill 6
    line 9
    push 0x00FF00
    push 50
    push 100
    push 200
    push 300
    builtin screen_page 0
    builtin_pop grp_boxfill 6
    line 11
    push -1
    builtin_pop wait 1
    ret

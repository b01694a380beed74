; Input through the whole program, driven by input.txt. Every step shows a box: the click that ends
; a wait, a key the script reads, two hit areas reached by the mouse, the cursor keys, a shortcut and
; Return, CapsLock skipping, and a drag reported by the mouse gestures.
.lines 80
.entry main

.function $init@GLOBAL
    line 2
    ret

; Hit-area callbacks show 100 + id on entering, 200 + id on leaving, 300 + id on a click.
.function $enter@GLOBAL
    line 6
    load int local -2
    push 100
    add
    builtin str$ 1
    builtin_pop msgbox 1
    ret

.function $leave@GLOBAL
    line 10
    load int local -2
    push 200
    add
    builtin str$ 1
    builtin_pop msgbox 1
    ret

.function $click@GLOBAL
    line 14
    load int local -2
    push 300
    add
    builtin str$ 1
    builtin_pop msgbox 1
    load int save clicks
    push 1
    add
    set_pop save clicks
    ret

; Gesture callbacks: 400 press, 4000 + the press x at the drag start, 405 drop.
.function $press@GLOBAL
    line 20
    push 400
    builtin str$ 1
    builtin_pop msgbox 1
    ret

.function $drag_start@GLOBAL
    line 24
    load int local -2
    push 4000
    add
    builtin str$ 1
    builtin_pop msgbox 1
    ret

.function $drop@GLOBAL
    line 28
    push 405
    builtin str$ 1
    builtin_pop msgbox 1
    push 1
    set_pop save dropped
    ret

main:
    line 40
    builtin wait_click 0
    builtin str$ 1
    builtin_pop msgbox 1
keys:
    line 44
    push 10
    builtin_pop wait 1
    push 0x41
    builtin get_async_key 1
    jf keys
    pushs "A"
    builtin_pop msgbox 1

    ; Area 1 takes the focus first and has the shortcut Q; area 2 lies to its right with W.
    line 50
    push -2147483567
    push crc("$click@GLOBAL")
    push crc("$leave@GLOBAL")
    push crc("$enter@GLOBAL")
    push 50
    push 100
    push 100
    push 100
    push 1
    builtin_pop hitarea_add 9
    push 0x57
    push crc("$click@GLOBAL")
    push crc("$leave@GLOBAL")
    push crc("$enter@GLOBAL")
    push 50
    push 100
    push 100
    push 300
    push 2
    builtin_pop hitarea_add 9
areas:
    line 60
    builtin_pop hitarea_poll 0
    push 16
    builtin_pop wait 1
    load int save clicks
    push 2
    lt
    jt areas
    builtin_pop hitarea_clear 0
    push 1
    builtin_pop skip_unread_allow 1

skip:
    line 66
    push 10
    builtin_pop wait 1
    builtin is_skipping 0
    jf skip
    pushs "skipping"
    builtin_pop msgbox 1
    push 0
    builtin_pop set_capslock 1

    line 70
    push 0
    push 0
    push 0
    builtin_pop mouse_event_start 3
    push crc("$drop@GLOBAL")
    push 0
    push crc("$drag_start@GLOBAL")
    push 0
    push 0
    push crc("$press@GLOBAL")
    builtin_pop mouse_set_left_callbacks 6
gestures:
    line 74
    builtin_pop mouse_event_poll 0
    push 16
    builtin_pop wait 1
    load int save dropped
    jf gestures
    builtin_pop mouse_event_end 0
    builtin_pop system_end 0
    ret

; Every input built-in called once through the whole program, driven by input.txt: the pointer, a
; latched CapsLock, a key and a held Page Up come before the calls; a left click reaches the frame's
; click callback (less the hit-area offset) and a right press the right-button press callback. The
; values worth telling stand in the last box.
.lines 100
.entry main

.function $init@GLOBAL
    line 2
    ret

; The click callback keeps 1000 * x + y.
.function $click@GLOBAL
    line 6
    load int local -2
    push 1000
    mul
    load int local -3
    add
    set_pop save clicked
    ret

; The right press callback, given no arguments, keeps 1.
.function $rpress@GLOBAL
    line 10
    push 1
    set_pop save pressed
    ret

main:
    line 20
    push 500
    builtin_pop wait 1
    builtin key_get_bits 0
    line 21
    builtin get_capslock 0
    line 22
    builtin get_unread_skip 0
    line 23
    builtin key_event_count 0
    line 24
    builtin mouse_in_view 0
    line 25
    builtin input_lock 0
    line 26
    builtin input_unlock 0
    line 27
    builtin input_disable 0
    line 28
    builtin input_enable 0
    line 29
    push 150
    push 200
    builtin set_mouse_pos 2
    line 30
    builtin mouse_get_x 0
    line 31
    push 40
    push 30
    builtin set_mouse_pos_virtual 2
    line 32
    builtin mouse_get_y 0
    line 33
    push 1
    builtin set_joy_use 1
    line 34
    builtin get_joy_use 0
    line 35
    push 1
    builtin set_pad_mode 1
    line 40
    push 20
    push 10
    builtin_pop hitarea_set_offset 2
    line 41
    push 0
    push 0
    push 0
    push crc("$click@GLOBAL")
    builtin_pop hitarea_set_callbacks 4
    line 42
    push 0
    push 0
    push 0
    builtin_pop mouse_event_start 3
    line 43
    push 0
    push 0
    push 0
    push 0
    push 0
    push 0
    push crc("$rpress@GLOBAL")
    builtin_pop mouse_set_right_callbacks 7
polls:
    line 50
    builtin_pop hitarea_poll 0
    builtin_pop mouse_event_poll 0
    push 16
    builtin_pop wait 1
    load int save pressed
    jf polls
    line 55
    builtin_pop mouse_event_end 0
    line 56
    builtin sysmenu_begin 0
    line 57
    builtin sysmenu_end 0
    line 58
    load int save clicked
    load int save pressed
    builtin_pop msgbox 20
    line 60
    builtin_pop system_end 0
    ret

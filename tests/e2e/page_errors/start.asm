; The page, picture and view built-ins given bad handles and names in a development run: each error
; box names its line, and the script carries on with the fallback, whose values a last box shows.
.lines 60
.entry main

.function $init@GLOBAL
    line 6
    ret

main:
    line 10
    locals int int
    push 0
    push 4
    push 4
    builtin page_create 3
    set_pop int local 0
    line 16
    push 1
    push 99999
    builtin_pop page_drawmode 2
    line 19
    push 1
    load int local 0
    builtin_pop page_drawmode 2
    line 22
    push 99999
    builtin_pop page_len_x 1
    line 24
    push 0
    push 0
    builtin_pop page_create 2
    line 27
    push 99999
    builtin_pop page_release 1
    line 29
    push 99999
    load int local 0
    builtin_pop page_set_antidata 2
    line 32
    pushs "logo"
    push 99999
    builtin_pop pic_unpack 2
    line 35
    pushs "folder\\nothing.png"
    load int local 0
    builtin_pop pic_unpack 2
    line 38
    pushs "logo"
    load int local 0
    builtin_pop pic_unpack 2
    line 41
    push 99999
    builtin_pop get_alfapage 1
    line 43
    load int local 0
    builtin_pop set_frontbuffer 1
    line 45
    pushs "nothing_"
    builtin page_create_file 1
    set_pop int local 1
    line 48
    pushs "logo"
    builtin pic_len_y 1
    pushs "logo"
    builtin pic_len_x 1
    load int local 1
    builtin page_len_y 1
    load int local 1
    builtin page_len_x 1
    builtin_pop msgbox 4
    builtin_pop frame_wait 0
    push -1
    builtin_pop wait 1
    ret

; The screen page, the page-saving built-in, a new front page and full screen, each result shown in
; a message box that the test reads from the log.
.lines 80
.entry main

.function $init@GLOBAL
    line 6
    ret

main:
    line 10
    locals int int int
    ; The picture at 120, 80 on the screen, drawn once.
    pushs "logo"
    builtin sprite_create_file 1
    set_pop int local 0
    push 80
    push 120
    load int local 0
    builtin_pop sprite_move 3
    builtin_pop frame_wait 0
    ; The screen saved as a picture and read back: its size.
    line 20
    pushs "shot"
    builtin screen_page 0
    builtin_pop page_save_kwt 2
    pushs "shot"
    builtin sprite_create_file 1
    set_pop int local 1
    load int local 1
    builtin sprite_len_y 1
    load int local 1
    builtin sprite_len_x 1
    builtin_pop msgbox 2
    ; The picture's own page saved as "small" and read back, then made the screen: the window and the
    ; screen take its size, and the picture's sprite, moved onto it, draws at 120, 80 there.
    line 32
    pushs "small"
    load int local 0
    builtin sprite_get_page 1
    builtin_pop page_save_kwt 2
    pushs "small"
    builtin sprite_create_file 1
    set_pop int local 2
    load int local 2
    builtin sprite_get_page 1
    builtin_pop set_frontbuffer 1
    builtin screen_get_height 0
    builtin screen_get_width 0
    builtin client_height 0
    builtin client_width 0
    builtin_pop msgbox 4
    ; Full screen: asked, entered, and left before the error box of a missing page.
    line 50
    builtin fullscreen_mode 0
    builtin_pop msgbox 1
    push 1
    builtin fullscreen_mode 1
    builtin_pop msgbox 1
    line 56
    push 99999
    builtin_pop set_frontbuffer 1
    builtin fullscreen_mode 0
    builtin_pop msgbox 1
    ; A missing page is not saved; full screen entered and left at once.
    line 64
    pushs "none"
    push 99999
    builtin_pop page_save_kwt 2
    push 1
    builtin_pop fullscreen_mode 1
    push 0
    builtin fullscreen_mode 1
    builtin_pop msgbox 1
    builtin_pop frame_wait 0
    push -1
    builtin_pop wait 1
    ret

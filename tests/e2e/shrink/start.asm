; A free window on a screen lower than the game: the window starts at half the game's size, and the
; shrink mode 2 shows the screen at exactly half size. The picture stands at 0, 200, across a tile
; edge on an odd row (1200 / 9 does not divide).
.lines 30
.entry main

.function $init@GLOBAL
    line 7
    ret

main:
    line 11
    locals int
    pushs "logo"
    builtin sprite_create_file 1
    set_pop int local 0
    push 200
    push 0
    load int local 0
    builtin_pop sprite_move 3
    line 19
    push 2
    builtin window_shrink 1
    builtin_pop msgbox 1
    builtin window_shrink 0
    builtin_pop msgbox 1
    builtin_pop frame_wait 0
    push -1
    builtin_pop wait 1
    ret

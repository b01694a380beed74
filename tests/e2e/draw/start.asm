; The drawing built-ins on the picture's own page: its left 60 columns through a sepia gradient, the
; middle 60 as a mosaic of 10, the right 60 under an overlay fill; the picture is then shown at
; 120, 80. A pixel read, a colour packer and two bad handles follow, each result or report in a box.
.lines 60
.entry main

.function $init@GLOBAL
    line 6
    ret

main:
    line 10
    locals int int
    pushs "logo"
    builtin sprite_create_file 1
    set_pop int local 0
    load int local 0
    builtin sprite_get_page 1
    set_pop int local 1
    ; grp_sepia page, 0, 0, 60, 100, dark 0x102040, light 0xC0E0FF
    line 20
    push 0xC0E0FF
    push 0x102040
    push 100
    push 60
    push 0
    push 0
    load int local 1
    builtin_pop grp_sepia 7
    ; make_mosaic page, 70, 0, 60, 100, page, 70, 0, 10
    push 10
    push 0
    push 70
    load int local 1
    push 100
    push 60
    push 0
    push 70
    load int local 1
    builtin_pop make_mosaic 9
    ; grp_overlay_boxfill page, 140, 0, 60, 100, 0x4080C0
    push 0x4080C0
    push 100
    push 60
    push 0
    push 140
    load int local 1
    builtin_pop grp_overlay_boxfill 6
    push 80
    push 120
    load int local 0
    builtin_pop sprite_move 3
    builtin_pop frame_wait 0
    ; A pixel outside the page, a packed colour, then a missing source and a missing page.
    line 50
    push 128
    push -1
    push 300
    builtin rgb 3
    push 0
    push 200
    load int local 1
    builtin grp_point_get 3
    builtin_pop msgbox 2
    push 10
    push 10
    push 5
    push 5
    push 0
    push 0
    load int local 1
    push 99999
    builtin_pop grp_copy 8
    push 0
    push 0
    push 99999
    builtin_pop grp_point_get 3
    push -1
    builtin_pop wait 1
    ret

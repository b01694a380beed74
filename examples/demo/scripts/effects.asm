; The effects scene: a second copy of the demo's picture, drawn on its own page through a sepia
; gradient (left third), a mosaic of 10 (middle third) and an overlay fill (right third), shown
; at 420, 380, beside the faded one.
.lines 50
.entry main

main:
    line 8
    locals int int
    pushs "demo_logo"
    builtin sprite_create_file 1
    set_pop int local 0
    load int local 0
    builtin sprite_get_page 1
    set_pop int local 1
    ; Sepia from a dark blue to a warm white: grp_sepia page, 0, 0, 66, 100, dark, light.
    line 16
    push 0xC0E0FF
    push 0x402010
    push 100
    push 66
    push 0
    push 0
    load int local 1
    builtin_pop grp_sepia 7
    ; A mosaic in place: make_mosaic page, 66, 0, 67, 100, page, 66, 0, 10.
    line 26
    push 10
    push 0
    push 66
    load int local 1
    push 100
    push 67
    push 0
    push 66
    load int local 1
    builtin_pop make_mosaic 9
    ; An overlay of orange: grp_overlay_boxfill page, 133, 0, 67, 100, colour.
    line 38
    push 0x2080F0
    push 100
    push 67
    push 0
    push 133
    load int local 1
    builtin_pop grp_overlay_boxfill 6
    line 46
    push 380
    push 420
    load int local 0
    builtin_pop sprite_move 3
    ret

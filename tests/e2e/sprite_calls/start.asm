; The page, drawing, view and sprite built-ins not covered elsewhere, each called once through the
; whole program, a development run. Locals: 0 A (32-bit with alfapage), 1 B (32-bit), 2 M and 3 N
; (8-bit), 4 the table T[i] = 255 - i, 5 a counter, 6 S1 (the logo, transformed), 7 S2 (page B,
; transformed), 8 C (the paste target). The values worth telling stand in the last box.
.lines 200
.entry main

.function $init@GLOBAL
    line 6
    ret

main:
    line 10
    locals int int int int int[] int int int int
    push 40
    push 40
    builtin page_create_withalfa 2
    set_pop int local 0
    push 40
    push 40
    builtin page_create 2
    set_pop int local 1
    push 0
    push 40
    push 40
    builtin page_create 3
    set_pop int local 2
    push 0
    push 40
    push 40
    builtin page_create 3
    set_pop int local 3
    push 100
    push 200
    builtin page_create 2
    set_pop int local 8
    push 256
    builtin int_array_new 1
    setia_pop local 4
    push 256
    set_pop int local 5
fill:
    push 255
    load int local 5 --x
    sub
    load int local 5
    setelem_pop int[1] local 4
    load int local 5
    jt fill

    ; B: 0x204080 blended in at half, the left half halved, the top-left 10 x 10 reversed, a red
    ; point at 39, 39.
    line 20
    push 127
    push 0x204080
    push 40
    push 40
    push 0
    push 0
    load int local 1
    builtin_pop grp_extboxfill 7
    push 0x7F7F7F
    push 40
    push 20
    push 0
    push 0
    load int local 1
    builtin_pop grp_mulboxfill 6
    push 0
    push 10
    push 10
    push 0
    push 0
    load int local 1
    builtin_pop grp_reverse 6
    push 0x0000FF
    push 39
    push 39
    load int local 1
    builtin_pop grp_point_set 4
    ; A from B: a swap at the top left, a blend at 20, 20, a stretch to 0, 30, a plain rotation to
    ; 30, 0, a copy through the table at 30, 30 and one through M's mapped transparency at 0, 20.
    line 30
    push 0
    push 0
    load int local 0
    push 10
    push 10
    push 0
    push 30
    load int local 1
    builtin_pop grp_swap 8
    push 191
    push 20
    push 20
    load int local 0
    push 10
    push 10
    push 20
    push 20
    load int local 1
    builtin_pop grp_extcopy 9
    push 10
    push 20
    push 30
    push 0
    load int local 0
    push 10
    push 10
    push 30
    push 30
    load int local 1
    builtin_pop grp_modcopy 10
    pushf 1.0
    pushf 1.0
    pushf 0.0
    push 10
    push 10
    push 0
    push 30
    load int local 0
    push 10
    push 10
    push 0
    push 20
    load int local 1
    builtin_pop grp_modify_copy 13
    ; M all 128, N all 64: N := N x (M + 1) / 256, then the screen form, then T[M] into N.
    line 40
    push 128
    push 40
    push 40
    push 0
    push 0
    load int local 2
    builtin_pop grp_boxfill 6
    push 64
    push 40
    push 40
    push 0
    push 0
    load int local 3
    builtin_pop grp_boxfill 6
    push 0
    push 0
    load int local 3
    push 40
    push 40
    push 0
    push 0
    load int local 2
    builtin_pop grp_mulcopy 8
    push 0
    push 0
    load int local 3
    builtin grp_point_get 3
    push 0
    push 0
    load int local 3
    push 40
    push 40
    push 0
    push 0
    load int local 2
    builtin_pop grp_revmulcopy 8
    push 0
    push 0
    load int local 3
    builtin grp_point_get 3
    load int[] local 4
    load int local 3
    load int local 2
    builtin_pop make_alfa_table 3
    push 0
    push 0
    load int local 3
    builtin grp_point_get 3
    load int[] local 4
    load int local 2
    push 20
    push 0
    load int local 0
    push 10
    push 10
    push 20
    push 0
    load int local 1
    builtin_pop grp_alfa_tabled_copy 10
    load int[] local 4
    push 30
    push 30
    load int local 2
    load int local 0
    load int local 1
    builtin_pop fuchidori_copy 6
    load int local 0
    builtin_pop invalidate_rect 1
    ; The pixels of B and A.
    line 60
    push 0
    push 0
    load int local 1
    builtin grp_point_get 3
    push 0
    push 30
    load int local 1
    builtin grp_point_get 3
    push 39
    push 39
    load int local 1
    builtin grp_point_get 3
    push 0
    push 0
    load int local 0
    builtin grp_point_get 3
    push 20
    push 20
    load int local 0
    builtin grp_point_get 3
    push 30
    push 0
    load int local 0
    builtin grp_point_get 3
    push 5
    push 35
    load int local 0
    builtin grp_point_get 3
    push 20
    push 0
    load int local 0
    builtin grp_point_get 3
    push 30
    push 30
    load int local 0
    builtin grp_point_get 3
    ; Colours, pages, pictures, the full-screen size, and the view as it was, then scrolled by 10, 5.
    line 80
    push 4
    push 3
    push 2
    push 1
    builtin rgba 4
    load int local 0
    builtin page_exist 1
    pushs "logo"
    builtin pic_exist 1
    push 480
    push 640
    builtin get_fullscreen_width 2
    push 480
    push 640
    builtin get_fullscreen_height 2
    pushs "key"
    builtin_pop set_image_key 1
    push 0
    push 0
    push 480
    push 640
    builtin_pop set_view_rect 4
    push 480
    push 640
    builtin_pop set_window_size 2
    pushf 1.0
    builtin_pop set_zoom 1
    push 5
    push 10
    builtin_pop set_view_offset 2
    ; The sprites: S1 the logo's top-left 100 x 50, moved to 300, 200; S2 page B at 100, 100.
    line 100
    pushs "logo"
    builtin sprite_create_file_transform 1
    set_pop int local 6
    load int local 1
    builtin sprite_create_transform 1
    set_pop int local 7
    load int local 6
    builtin_pop sprite_page_auto_release 1
    load int local 7
    builtin sprite_exists 1
    push 100
    push 100
    load int local 7
    builtin_pop sprite_move 3
    push 50
    push 100
    push 0
    push 0
    load int local 6
    builtin_pop sprite_clip 5
    push 100
    push 200
    push 300
    load int local 6
    builtin_pop sprite_move 4
    load int local 6
    builtin is_sprite_move 1
    load int local 6
    builtin_pop sprite_move_wait 1
    load int local 6
    builtin sprite_get_pos_x 1
    load int local 6
    builtin sprite_get_pos_y 1
    line 110
    push 0
    push 100
    push 0
    load int local 7
    builtin_pop sprite_animate_define_sync 4
    push 30
    push 0
    load int local 7
    builtin_pop sprite_animate_define 3
    push 0
    push 30
    push 0
    load int local 7
    builtin_pop sprite_animate_add 4
    load int local 7
    builtin_pop sprite_animate_wait 1
    load int local 7
    builtin_pop sprite_set_smooth_animation 1
    line 120
    push 0
    push 50
    push 128
    load int local 6
    builtin_pop sprite_alfa_define 4
    push 0
    push 50
    push 128
    load int local 7
    builtin_pop sprite_alfa_define_sync 4
    load int local 6
    builtin_pop sprite_alfa_wait 1
    push 0
    load int local 7
    builtin_pop sprite_tl_set 2
    push 0
    load int local 6
    builtin_pop sprite_alfa_set 2
    line 130
    pushf 0.0
    load int local 6
    builtin_pop sprite_rotate 2
    pushf 1.0
    push 50
    pushf 2.0
    load int local 7
    builtin_pop sprite_xmodify_define 4
    pushf 1.5
    load int local 7
    builtin_pop sprite_xmodify_set 2
    pushf 1.0
    push 50
    pushf 2.0
    load int local 7
    builtin_pop sprite_ymodify_define 4
    pushf 0.5
    load int local 7
    builtin_pop sprite_ymodify_set 2
    load int local 7
    builtin sprite_xmodify_get% 1
    load int local 7
    builtin sprite_ymodify_get% 1
    line 140
    load int local 6
    builtin_pop sprite_priority_low 1
    load int local 6
    builtin_pop sprite_priority_high 1
    load int local 7
    load int local 6
    builtin_pop sprite_priority_low_single 2
    load int local 7
    load int local 6
    builtin_pop sprite_priority_high_single 2
    load int local 6
    builtin_pop sprite_push 1
    load int local 6
    builtin_pop sprite_pop 1
    builtin_pop sprite_update_lock 0
    builtin_pop sprite_update_unlock 0
    ; S1 pasted onto C with its centre at 50, 25: C's top-left pixel is the logo's.
    push 25
    push 50
    load int local 8
    load int local 6
    builtin_pop sprite_paste 4
    push 0
    push 0
    load int local 8
    builtin grp_point_get 3
    ; The logo loaded with a transparency page: its bottom-right pixel.
    push 99
    push 199
    pushs "logo"
    builtin page_create_file_withalfa 1
    builtin grp_point_get 3
    line 150
    builtin_pop msgbox 25
    push -1
    builtin_pop wait 1
    ret

; Every save built-in called once through the whole program, a development run: a screen grey with a
; red square, a save point and slot 1 saved; its title changed, slot 1 copied to slot 2 and deleted;
; the thumbnails put back on the screen; a scene marked seen, kept in the system data file; and the
; save switches turned off. The values worth telling stand in the last box.
.lines 100
.entry main

.function $init@GLOBAL
    line 8
    ret

main:
    line 12
    builtin_pop save_menu_enable 0
    builtin_pop save_enable 0
    ; A persistent variable, so the system data file is written and holds the seen table.
    load int system runs ++x
    pop
    push 0x404040
    push 480
    push 640
    push 0
    push 0
    builtin screen_page 0
    builtin_pop grp_boxfill 6
    push 0x0000ff
    push 100
    push 100
    push 0
    push 0
    builtin screen_page 0
    builtin_pop grp_boxfill 6
    line 30
    push 6
    push 8
    builtin_pop thumbnail_grab 2
    pushs "first title"
    builtin_pop save_point 1
    line 34
    builtin savefile_current_title$ 0
    push 1
    builtin_pop savefile_save 1
    line 37
    pushs "renamed"
    push 1
    builtin_pop savefile_set_title 2
    push 1
    builtin savefile_title$ 1
    push 1
    builtin savefile_date$ 1
    line 44
    push 2
    push 1
    builtin savefile_copy 2
    push 1
    builtin savefile_delete 1
    push 1
    builtin savefile_title$ 1
    line 52
    ; The grabbed thumbnail at 300, 300 and slot 2's at 400, 300: grey and red pixels of each.
    push 300
    push 300
    builtin screen_page 0
    builtin thumbnail_put 3
    push 300
    push 400
    builtin screen_page 0
    push 2
    builtin savefile_thumbnail_put 4
    push 300
    push 300
    builtin screen_page 0
    builtin grp_point_get 3
    push 300
    push 400
    builtin screen_page 0
    builtin grp_point_get 3
    line 70
    ; The red square shrunk to 10 x 10 at 200, 200.
    push 10
    push 10
    push 200
    push 200
    builtin screen_page 0
    push 100
    push 100
    push 0
    push 0
    builtin screen_page 0
    builtin_pop make_thumbnail 10
    push 209
    push 209
    builtin screen_page 0
    builtin grp_point_get 3
    line 80
    pushs "scene\\one"
    builtin set_view 1
    pushs "SCENE\\ONE"
    builtin seen_check 1
    builtin save_disable 0
    builtin save_menu_disable 0
    builtin save_is_disabled 0
    builtin date_time_now$ 0
    line 90
    builtin_pop msgbox 17
    push -1
    builtin_pop wait 1
    ret

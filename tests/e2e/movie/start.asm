; Movies through the whole program: a missing movie, a texture movie's page read at two times, and a
; window movie over a rectangle of a grey screen, waited for until its end; the results are shown in
; message boxes that the test reads from the log.
.lines 60
.entry main

.function $init@GLOBAL
    line 6
    ret

main:
    line 10
    locals int
    push 0x404040
    push 480
    push 640
    push 0
    push 0
    builtin screen_page 0
    builtin_pop grp_boxfill 6
    ; A movie that is not there.
    line 20
    pushs "none.mpg"
    builtin_pop movie_play 1
    ; The texture movie: its page at 300 ms (red) and at 1,500 ms (blue).
    line 24
    push 0
    pushs "red_blue.mpg"
    builtin_pop movie_texture_play 2
    push 300
    builtin_pop wait 1
    push 60
    push 80
    builtin movie_texture 0
    builtin grp_point_get 3
    push 1200
    builtin_pop wait 1
    push 60
    push 80
    builtin movie_texture 0
    builtin grp_point_get 3
    builtin_pop msgbox 2
    builtin_pop movie_texture_stop 0
    ; The window movie over 100, 50, 200 x 150, the music left alone, waited for to its end.
    line 40
    builtin frame_time 0
    set_pop int local 0
    push 150
    push 200
    push 50
    push 100
    push 0
    pushs "red_blue.mpg"
    builtin_pop movie_play 6
    builtin_pop movie_wait 0
    builtin movie_stat 0
    builtin frame_time 0
    load int local 0
    sub
    builtin_pop msgbox 2
    push -1
    builtin_pop wait 1
    ret

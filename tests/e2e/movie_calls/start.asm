; The movie built-ins not called by the movie game, once each through the whole program: the next
; start's volume lowered, a segment of one second of the test movie waited for, the texture volume,
; the movie repeated past its end and stopped. The waited time and the playing states stand in the
; last box.
.lines 60
.entry main

.function $init@GLOBAL
    line 8
    ret

main:
    line 12
    locals int
    push 250
    builtin_pop movie_volume 1
    builtin frame_time 0
    set_pop int local 0
    push 0
    push 2000
    push 1000
    pushs "red_blue.mpg"
    builtin_pop movie_play_fromto 4
    builtin_pop movie_wait 0
    builtin frame_time 0
    load int local 0
    sub
    line 30
    push 500
    builtin_pop movie_texture_volume 1
    push 0
    pushs "red_blue.mpg"
    builtin_pop movie_play_repeat 2
    push 2500
    builtin_pop wait 1
    builtin movie_stat 0
    builtin_pop movie_stop 0
    builtin movie_stat 0
    line 40
    builtin_pop msgbox 3
    push -1
    builtin_pop wait 1
    ret

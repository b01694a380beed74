; Sounds whose mix the test reads back: music of an intro and a loop from the start, a sound effect
; played once at 1.5 s, the music faded out over 1 s from 2.5 s, a voice at 4 s and a sound whose
; file is missing.
.lines 40
.entry main

.function $init@GLOBAL
    line 6
    ret

main:
    line 10
    pushs "loop"
    pushs "intro"
    builtin_pop music_pair 2
    push 1500
    builtin_pop wait 1
    line 15
    pushs "chime"
    builtin_pop sound 1
    push 1000
    builtin_pop wait 1
    line 20
    push 1000
    builtin_pop music_fadeout 1
    push 1500
    builtin_pop wait 1
    line 25
    pushs "voice"
    builtin_pop voice_raw 1
    line 27
    pushs "nothing"
    builtin_pop sound 1
    line 30
    push -1
    builtin_pop wait 1
    ret

; Every audio built-in called once through the whole program, a development run: the game holds
; a.wav only, so the other names are missing (reported in no box: the missing-file option is off). A
; channel out of range is reported in a box naming its line, the waits on nothing end at once, and
; the values worth telling stand in the last box.
.lines 400
.entry main

.function $init@GLOBAL
    line 6
    ret

main:
    line 20
    pushs "a"
    builtin_pop music 1
    line 21
    push 0
    pushs "a"
    builtin_pop music 2
    line 22
    pushs "a"
    pushs "a"
    builtin_pop music_pair 2
    line 23
    pushs "a"
    builtin_pop music_replace 1
    line 24
    push 1
    pushs "a"
    builtin_pop music_replace 2
    line 25
    pushs "a"
    pushs "a"
    builtin_pop music_replace_pair 2
    line 26
    push 100
    push 500
    builtin_pop music_fade 2
    line 27
    push 22050
    builtin music_frequency 1
    line 28
    builtin_pop music_pause 0
    line 29
    builtin_pop music_resume 0
    line 30
    builtin_pop music_push 0
    line 31
    builtin_pop music_pop 0
    line 32
    builtin music_stat 0
    line 33
    builtin_pop music_stat_reset 0
    line 34
    push 800
    builtin_pop music_vol 1
    line 35
    push 0
    builtin_pop music_fadeout 1
    line 36
    push 0
    builtin_pop music_fadeout_wait 1
    line 37
    builtin_pop music_wait 0
    line 38
    builtin_pop music_stop 0
    line 39
    pushs "a"
    builtin_pop sound 1
    line 40
    push 0
    pushs "gone"
    builtin_pop sound 2
    line 41
    pushs "a"
    pushs "a"
    builtin_pop sound_pair 2
    line 42
    push 100
    push 500
    builtin_pop sound_fade 2
    line 43
    push -1000
    builtin_pop sound_pan 1
    line 44
    push 900
    builtin_pop sound_vol 1
    line 45
    builtin sound_is_loop 0
    line 46
    builtin sound_get_fn$ 0
    line 47
    builtin_pop sound_stat 0
    line 48
    push 0
    builtin_pop sound_fadeout 1
    line 49
    builtin_pop sound_wait 0
    line 50
    builtin_pop sound_stop 0
    line 51
    pushs "a"
    builtin_pop sound2 1
    line 52
    push 0
    pushs "gone"
    builtin_pop sound2 2
    line 53
    pushs "a"
    pushs "a"
    builtin_pop sound2_pair 2
    line 54
    push 100
    push 500
    builtin_pop sound2_fade 2
    line 55
    push -1000
    builtin_pop sound2_pan 1
    line 56
    push 900
    builtin_pop sound2_vol 1
    line 57
    builtin sound2_is_loop 0
    line 58
    builtin sound2_get_fn$ 0
    line 59
    builtin_pop sound2_stat 0
    line 60
    push 0
    builtin_pop sound2_fadeout 1
    line 61
    builtin_pop sound2_wait 0
    line 62
    builtin_pop sound2_stop 0
    line 63
    pushs "a"
    builtin_pop sound3 1
    line 64
    push 0
    pushs "gone"
    builtin_pop sound3 2
    line 65
    pushs "a"
    pushs "a"
    builtin_pop sound3_pair 2
    line 66
    push 100
    push 500
    builtin_pop sound3_fade 2
    line 67
    push -1000
    builtin_pop sound3_pan 1
    line 68
    push 900
    builtin_pop sound3_vol 1
    line 69
    builtin sound3_is_loop 0
    line 70
    builtin sound3_get_fn$ 0
    line 71
    builtin_pop sound3_stat 0
    line 72
    push 0
    builtin_pop sound3_fadeout 1
    line 73
    builtin_pop sound3_wait 0
    line 74
    builtin_pop sound3_stop 0
    line 75
    pushs "a"
    builtin_pop sound4 1
    line 76
    push 0
    pushs "gone"
    builtin_pop sound4 2
    line 77
    pushs "a"
    pushs "a"
    builtin_pop sound4_pair 2
    line 78
    push 100
    push 500
    builtin_pop sound4_fade 2
    line 79
    push -1000
    builtin_pop sound4_pan 1
    line 80
    push 900
    builtin_pop sound4_vol 1
    line 81
    builtin sound4_is_loop 0
    line 82
    builtin sound4_get_fn$ 0
    line 83
    builtin_pop sound4_stat 0
    line 84
    push 0
    builtin_pop sound4_fadeout 1
    line 85
    builtin_pop sound4_wait 0
    line 86
    builtin_pop sound4_stop 0
    line 87
    pushs "a"
    builtin sound_is_exist 1
    line 88
    pushs "gone"
    builtin voice_is_exist 1
    line 89
    pushs "se\\gone"
    push 3
    builtin_pop sound_ch 2
    line 90
    push 0
    pushs "a"
    push 4
    builtin_pop sound_ch 3
    line 91
    push 100
    push 500
    push 4
    builtin_pop sound_ch_fade 3
    line 92
    push 100
    push 4
    builtin_pop sound_ch_pan 2
    line 93
    push 700
    push 4
    builtin_pop sound_ch_vol 2
    line 94
    push 3
    builtin sound_ch_get_fn$ 1
    line 95
    push 4
    builtin_pop sound_ch_stat 1
    line 96
    push 0
    push 4
    builtin_pop sound_ch_fadeout 2
    line 97
    push 4
    builtin_pop sound_ch_wait 1
    line 98
    push 4
    builtin_pop sound_ch_stop 1
    line 99
    pushs "se\\gone"
    push 3
    builtin_pop voice_ch 2
    line 100
    push 0
    pushs "a"
    push 4
    builtin_pop voice_ch 3
    line 101
    push 100
    push 500
    push 4
    builtin_pop voice_ch_fade 3
    line 102
    push 100
    push 4
    builtin_pop voice_ch_pan 2
    line 103
    push 700
    push 4
    builtin_pop voice_ch_vol 2
    line 104
    push 3
    builtin voice_ch_get_fn$ 1
    line 105
    push 4
    builtin_pop voice_ch_stat 1
    line 106
    push 0
    push 4
    builtin_pop voice_ch_fadeout 2
    line 107
    push 4
    builtin_pop voice_ch_wait 1
    line 108
    push 4
    builtin_pop voice_ch_stop 1
    line 109
    pushs "a"
    push 20
    builtin_pop sound_ch 2
    line 110
    push -1
    builtin_pop voice_ch_stat 1
    line 111
    pushs "gone"
    builtin_pop voice 1
    line 112
    push 1
    pushs "a"
    builtin_pop voice 2
    line 113
    pushs "vgone"
    builtin_pop voice_raw 1
    line 114
    builtin voice_get_fn$ 0
    line 115
    push 0
    pushs "a"
    builtin_pop voice_raw 2
    line 116
    push 100
    push 500
    builtin_pop voice_fade 2
    line 117
    push 200
    builtin_pop voice_pan 1
    line 118
    push 600
    builtin_pop voice_vol 1
    line 119
    builtin voice_stat 0
    line 120
    push 0
    builtin_pop voice_fadeout 1
    line 121
    builtin_pop voice_wait 0
    line 122
    builtin_pop voice_stop 0
    line 123
    builtin_pop msgbox 16
    line 124
    push -1
    builtin_pop wait 1
    ret

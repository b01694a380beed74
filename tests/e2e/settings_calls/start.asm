; Every settings built-in called once through the whole program, a development run: the setters
; write the registry store, the font dialog is answered with OK on the first row (the face added
; first), the voices dialog opened from the menu during the wait shows the two names given, and the
; values the script kept stand in the last box, the last one first.
.lines 100
.entry main

.function $init@GLOBAL
    line 2
    ret

main:
    line 10
    push 700
    builtin_pop config_set_effect_speed 1
    line 11
    push 1500
    builtin_pop config_set_auto_speed 1
    line 12
    push 40
    builtin_pop config_set_moji_speed 1
    line 13
    push 800
    builtin_pop config_set_music_volume 1
    line 14
    push 600
    builtin_pop config_set_sound_volume 1
    line 15
    push 400
    builtin_pop config_set_voice_volume 1
    line 16
    push 1
    builtin_pop config_set_quickload_failsafe 1
    line 17
    push 0
    builtin_pop config_set_quicksave_failsafe 1
    line 18
    push 0
    pushs "Plain Face"
    builtin_pop config_set_font_face 2
    line 19
    builtin config_get_font_face$ 0
    line 20
    builtin config_get_effect_speed 0
    line 21
    builtin config_get_auto_speed 0
    line 22
    builtin config_get_quickload_failsafe 0
    line 23
    builtin config_get_quicksave_failsafe 0
    line 24
    builtin config_get_font_anti 0
    line 25
    builtin config_get_font_bold 0
    line 26
    builtin config_get_font_shadow 0
    line 27
    builtin config_get_fuchidori 0
    line 28
    builtin config_get_talk_female 0
    line 29
    builtin config_get_talk_male 0
    line 30
    builtin config_get_voice_continue 0
    line 31
    builtin config_get_voice_panning 0
    line 32
    builtin config_get_voice_musicdown 0
    line 33
    builtin config_get_voice_musicdown_vol 0
    line 34
    push 45
    builtin config_get_voice_level 1
    line 35
    pushs "Added Face"
    builtin_pop select_font_add 1
    line 36
    pushs "Always Face"
    builtin_pop select_font_set_always 1
    line 37
    push 1
    pushs "Nobody"
    builtin font_select_dialog$ 2
    line 38
    pushs "Ren"
    pushs "Aoi"
    builtin_pop voice_setup 2
    line 39
    pushs "Lead"
    builtin_pop voice_setup_set_labels 1
    line 40
    push 500
    builtin_pop wait 1
    line 41
    builtin_pop msgbox 17
    line 42
    builtin_pop system_end 0
    ret

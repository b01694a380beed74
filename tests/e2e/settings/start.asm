; The settings through their dialogs: the speed dialog, then the volume dialog, then a box showing
; the text speed and a box showing the stored music volume; then the orderly end.
.lines 30
.entry main

.function $init@GLOBAL
    line 2
    ret

main:
    line 10
    builtin_pop speed_dialog 0
    line 12
    builtin_pop volume_dialog 0
    line 14
    builtin config_get_moji_speed 0
    builtin str$ 1
    builtin_pop msgbox 1
    line 18
    pushs "MusicVolume"
    builtin reg_get_int 1
    builtin str$ 1
    builtin_pop msgbox 1
    line 23
    builtin_pop system_end 0
    ret

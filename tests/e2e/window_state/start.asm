; Shows whether the run started in full screen, enters full screen when the registry value GoFull is
; set, and waits until the program is ended.
.lines 20
.entry main
.function $init@GLOBAL
    ret
main:
    line 5
    builtin fullscreen_mode 0
    builtin_pop msgbox 1
    push 0
    pushs "GoFull"
    builtin reg_get_int 2
    jf idle
    push 1
    builtin_pop fullscreen_mode 1
idle:
    line 15
    push -1
    builtin_pop wait 1
    ret

; Every run shows in a box whether line 10 of the start script was read in an earlier run ("1") or
; not ("0"), then ends through system_end, which writes the read marks.
.lines 20
.entry main

.function $init@GLOBAL
    line 6
    ret

main:
    line 10
    builtin line_is_read 0
    builtin str$ 1
    builtin_pop msgbox 1
    line 14
    builtin_pop system_end 0
    ret

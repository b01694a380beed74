; A game whose settings name a cache font: start-up builds its glyph cache file before the start
; script runs, which only ends the program.
.lines 10
.entry main

.function $init@GLOBAL
    line 6
    ret

main:
    line 8
    builtin_pop system_end 0
    ret

; A game whose entry loops for ever without waiting: only a signal or the window's close box ends it.
.lines 5
.entry main
.function $init@GLOBAL
    ret
main:
    line 3
    locals int
loop:
    load int local 0 ++x
    pop
    jmp loop

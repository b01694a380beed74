; A start script with "$init@GLOBAL" but without an entry: the program says so once and waits,
; serving its window, until it is ended.
.lines 5
.function $init@GLOBAL
    ret

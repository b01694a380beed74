; Nothing but a wait without end: the version dialog is opened from the menu while it runs.
.lines 10
.entry main

.function $init@GLOBAL
    line 2
    ret

main:
    line 5
    push -1
    builtin_pop wait 1
    ret

; The second script: entered by the change of scenario (stage 1), it goes to "start" again with 42;
; called as a library it gives its argument plus one, and "$twice@GLOBAL" doubles its argument.
.lines 30
.entry main

main:
    line 5
    load int system stage
    push 1
    eq
    jf called
    push 2
    set_pop system stage
    line 12
    push 42
    pushs "start"
    builtin_pop goto_file 2
    push -1
    builtin_pop wait 1
    ret
called:
    line 20
    load int local -2
    push 1
    add
    ret

.function $twice@GLOBAL
    line 26
    load int local -2
    push 2
    mul
    ret

; A script for the debugger client: two variables and a local set on line 12, a call on line 13 and
; another on line 14 into a function with a local of its own (lines 7 and 8), then a wait without end
; on line 15.
.lines 20
.entry main

.function $init@GLOBAL
    line 3
    ret

.function $sub@GLOBAL
    locals int
    push 9
    set_pop int local 0
    line 7
    line 8
    ret

main:
    line 12
    locals int
    push 5
    set_pop int local 0
    push 3
    set_pop save "#count@GLOBAL"
    pushs "hello"
    sets_pop save "#name@GLOBAL"
    line 13
    call_pop $sub@GLOBAL 0
    line 14
    call_pop $sub@GLOBAL 0
    line 15
    push -1
    builtin_pop wait 1
    ret

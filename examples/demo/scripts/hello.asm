; The hello script: its entry writes its arguments to the debug log with the call chain.
.lines 10
.entry main

main:
    line 6
    load int local -2
    pushs "hello"
    builtin_pop debugout 2
    ret

; Saves and loads across runs: "$init@GLOBAL" hands the save and load requests (F2, F3) to slot 1 and
; enables saving. The entry counts the runs in a persistent variable, sets the save-scope variable a
; to 7 times that count and a thread variable, reaches a save point and logs "aN runsM sT" to the
; debug log; a load resumes at the save point with the saved a and s, while runs keeps counting.
.lines 60
.entry main

.function $init@GLOBAL
    line 8
    push crc("$on_load@GLOBAL")
    pushs "request_load_l3JhOE"
    builtin_pop event_add_last 2
    push crc("$on_save@GLOBAL")
    pushs "request_save_a3diaA"
    builtin_pop event_add_last 2
    ret

.function $on_load@GLOBAL
    line 18
    push 1
    builtin savefile_load 1
    builtin str$ 1
    pushs "load"
    adds
    builtin_pop debugout 1
    ret

.function $on_save@GLOBAL
    line 27
    push 1
    builtin_pop savefile_save 1
    pushs "saved"
    builtin_pop debugout 1
    ret

main:
    line 34
    builtin_pop save_menu_enable 0
    builtin_pop save_enable 0
    load int system runs ++x
    pop
    load int system runs
    push 7
    mul
    set_pop int save a
    load int system runs
    builtin str$ 1
    pushs "thread"
    adds
    sets_pop string thread s
    line 47
    pushs "the point"
    builtin_pop save_point 1
    line 50
    load string thread s
    load int system runs
    builtin str$ 1
    pushs "runs"
    adds
    adds
    load int save a
    builtin str$ 1
    pushs "a"
    adds
    adds
    builtin_pop debugout 1
    push -1
    builtin_pop wait 1
    ret

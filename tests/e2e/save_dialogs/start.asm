; The save dialogs across runs: "$init@GLOBAL" hands the save and load requests (F2, F3) to the
; LOADSAVE dialog, and when it is cancelled to the by-name dialogs. The entry counts the runs in a
; persistent variable, sets the save-scope variable a to 7 times that count and a thread variable,
; reaches a save point and logs "NthreadMrunsTa" to the debug log; a load resumes at the save point.
; The handlers log "CODEsaved" and the by-name built-ins' results "Rasname" and, when no load
; follows, "Rbyname".
.lines 90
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

; The slot chosen in the dialog in save mode (101 shown as NEW), else a file by name.
.function $on_save@GLOBAL
    line 20
    locals int
    push 101
    push 0
    builtin loadsave_dialog 2
    set_pop int local 0
    load int local 0
    push 1
    add
    jf save_by_name
    load int local 0
    builtin_pop savefile_save 1
    load int local 0
    builtin str$ 1
    pushs "saved"
    adds
    builtin_pop debugout 1
    ret
save_by_name:
    line 30
    builtin save_by_name_call 0
    builtin str$ 1
    pushs "asname"
    adds
    builtin_pop debugout 1
    ret

; The slot chosen in the dialog in load mode, else a file by name.
.function $on_load@GLOBAL
    line 40
    locals int
    push -1
    push 1
    builtin loadsave_dialog 2
    set_pop int local 0
    load int local 0
    push 1
    add
    jf load_by_name
    load int local 0
    builtin_pop savefile_load 1
    ret
load_by_name:
    line 50
    builtin load_by_name_call 0
    builtin str$ 1
    pushs "byname"
    adds
    builtin_pop debugout 1
    ret

main:
    line 60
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
    line 73
    pushs "第一章∵森の入口"
    builtin_pop save_point 1
    line 76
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

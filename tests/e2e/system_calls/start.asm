; The built-ins of threads, events, script calls, skipping and the clock called once through the whole
; program, a development run. The main thread goes a round before the real work: a restart function
; set and every thread stopped, a change of scenario to "second", whose entry goes to this file again
; with 42, and a go to "$final@GLOBAL" with that 42. There the rest are called, and the values worth
; telling stand in the last box. The system variable "stage" tells the entries which round it is.
.lines 200
.entry main

.function $init@GLOBAL
    line 8
    ret

main:
    line 12
    load int system stage
    jt back
    push 1
    set_pop system stage
    line 17
    push crc("$restarted@GLOBAL")
    builtin_pop thread_set_restart 1
    line 19
    push 0
    builtin_pop thread_stop_all 1
    push -1
    builtin_pop wait 1
    ret

.function $restarted@GLOBAL
    line 26
    pushs "second"
    builtin_pop change_scenario 1
    push -1
    builtin_pop wait 1
    ret

; Back from "second" with its argument.
back:
    line 34
    load int local -2
    push crc("$final@GLOBAL")
    builtin_pop goto_func 2
    push -1
    builtin_pop wait 1
    ret

.function $worker@GLOBAL
    line 42
    push -1
    builtin_pop wait 1
    ret

.function $on_ev@GLOBAL
    line 48
    load int local -2
    set_pop save got
    push 0
    ret

.function $final@GLOBAL
    line 55
    load int local -2
    line 57
    push 21
    push crc("$twice@GLOBAL")
    pushs "second"
    builtin call_func 3
    line 62
    push 4
    pushs "$twice@GLOBAL"
    pushs "second"
    builtin call_func_name 3
    line 67
    push 6
    pushs "second"
    builtin load_library 2
    line 71
    push crc("$worker@GLOBAL")
    builtin thread_create 1
    set_pop save worker
    line 75
    push crc("$worker@GLOBAL")
    builtin thread_create_child 1
    set_pop save child
    line 79
    load int save worker
    builtin_pop thread_end 1
    push 0
    builtin_pop wait 1
    line 84
    load int save worker
    builtin thread_exists 1
    line 87
    push crc("$on_ev@GLOBAL")
    pushs "ev"
    builtin_pop event_add_first 2
    line 91
    push 9
    pushs "ev"
    push -1
    builtin_pop send_event_thread 3
    line 96
    push crc("$on_ev@GLOBAL")
    pushs "ev"
    builtin_pop event_remove 2
    push 5
    pushs "ev"
    builtin_pop send_event 2
    load int save got
    line 104
    builtin click_state 0
    line 106
    builtin_pop wait_release 0
    line 108
    push 0
    push 0
    builtin_pop wait_from 2
    line 112
    pushf 1.0
    builtin_pop clock_speed 1
    line 115
    builtin_pop clock_adjust 0
    line 117
    push 0
    builtin cursor_show 1
    line 120
    builtin is_development_run 0
    builtin get_nanido 0
    builtin get_game_speed 0
    builtin system_locale 0
    builtin stub_zero 0
    line 126
    pushs "start"
    builtin readmark_exists 1
    line 129
    builtin_pop next_choice_enable 0
    builtin_pop skip_to_next_choice 0
    builtin skip_is_fast 0
    builtin fast_skip_take 0
    builtin next_choice_take 0
    line 135
    builtin_pop prev_choice_enable 0
    builtin prev_choice_take 0
    line 138
    builtin skip_suspend 0
    builtin_pop skip_resume 0
    line 141
    pushs "second"
    builtin_pop skip_to_script 1
    line 144
    builtin_pop skip_force 0
    builtin_pop skip_read 0
    builtin_pop skip_unread 0
    push 5
    builtin_pop skip_set_flags 1
    line 150
    push 1
    builtin_pop fast_mode_ar_set 1
    builtin_pop skip_default 0
    builtin skip_get_flags 0
    line 155
    builtin_pop skip_off 0
    builtin is_skipping 0
    line 158
    builtin_pop msgbox 21
    push -1
    builtin_pop wait 1
    ret

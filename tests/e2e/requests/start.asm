; The system requests' events: "$init@GLOBAL" registers a handler for each, which writes the
; request's name to the debug log; the entry then waits until the program is ended. The events are
; registered under names whose CRC-32 is the request's event key.
.lines 40
.entry main

.function $init@GLOBAL
    line 7
    push crc("$on_load@GLOBAL")
    pushs "request_load_l3JhOE"
    builtin_pop event_add_last 2
    push crc("$on_help@GLOBAL")
    pushs "request_help_kqnqRi"
    builtin_pop event_add_last 2
    push crc("$on_previous@GLOBAL")
    pushs "request_prev_ykkxBH"
    builtin_pop event_add_last 2
    push crc("$on_settings@GLOBAL")
    pushs "request_config_k5sYL0"
    builtin_pop event_add_last 2
    ret

.function $on_load@GLOBAL
    line 24
    pushs "load"
    builtin_pop debugout 1
    ret

.function $on_help@GLOBAL
    line 28
    pushs "help"
    builtin_pop debugout 1
    ret

.function $on_previous@GLOBAL
    line 32
    pushs "previous"
    builtin_pop debugout 1
    ret

.function $on_settings@GLOBAL
    line 36
    pushs "settings"
    builtin_pop debugout 1
    ret

main:
    line 39
    push -1
    builtin_pop wait 1
    ret

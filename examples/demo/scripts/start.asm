; The demo's start script, in the assembler's text form (tools/bvo_assembler.h).
;
; "$init@GLOBAL" runs once when the program starts and registers the handler of the demo's greeting
; event. Every run then enters at the entry: it raises the event, whose handler shows the greeting,
; calls the hello script with an argument, shows the demo's picture at 120, 80 on the screen, calls
; the fade script, which shows the picture faded through its mask at 400, 300, then the effects
; scene, which shows the picture drawn through colour effects at 120, 200, and waits until the
; program is ended.
.lines 40
.entry main

.function $init@GLOBAL
    line 9
    push crc("$greet@GLOBAL")
    pushs "greeting"
    builtin_pop event_add_last 2
    ret

; greet(text): shows the text in a message box.
.function $greet@GLOBAL
    line 17
    args string
    load string local -2
    builtin_pop msgbox 1
    ret

main:
    line 24
    locals int
    pushs "ようこそ、ＢＲＩＶＥＬへ。"
    pushs "greeting"
    builtin_pop send_event 2
    line 28
    push 3
    pushs "hello"
    builtin_pop call 2
    line 30
    pushs "demo_logo"
    builtin sprite_create_file 1
    set_pop int local 0
    push 80
    push 120
    load int local 0
    builtin_pop sprite_move 3
    line 31
    pushs "fade"
    builtin_pop call 1
    line 32
    pushs "effects"
    builtin_pop call 1
    line 34
    push -1
    builtin_pop wait 1
    ret

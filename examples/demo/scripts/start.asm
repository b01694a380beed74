; The demo's start script, in the assembler's text form (tools/bvo_assembler.h).
;
; "$init@GLOBAL" runs once when the program starts and registers the handler of the demo's greeting
; event. Every run then enters at the entry: it starts the music (an intro, then a loop without end),
; shows the demo's picture in the middle of the screen for half a second as its logo, then
; plays the opening movie (one second, the ffmpeg test pattern with a tone) into a page shown through
; a sprite at 160, 120 until the movie ends, clears where it was, and raises the event, whose handler
; plays a chime and the greeting's voice and shows the greeting,
; calls the hello script with an argument and shows the demo's picture at 120, 80 on the screen;
; the fade script shows the picture faded through its mask at 0, 380 and the effects scene the
; picture drawn through colour effects at 420, 380; the message scene shows a quotation in a
; message window at the top right, its speaker's name in a popup under it, and a caption under the
; picture.
; A click goes on: two buttons, "1" at the left and "2" at the right, reached by the mouse, the
; cursor keys or their keys 1 and 2, each pulling the picture over to itself while it has the focus;
; clicking one lets the picture be dragged with the left button. Then the demo waits until the
; player closes the window and answers the quit question. Saving is offered from the save point
; after the message scene: the save request (F2 or the menu's save item) opens the save dialog, slot
; 1 shown as new, and saves to the slot chosen; the load request (F3 or the menu's load item) writes a
; line to the debug log and opens the load dialog, and a slot chosen there is loaded, so the demo
; goes on from its save point. The requests' events are registered under names
; whose CRC-32 is the requests' keys.
.lines 80
.entry main

.function $init@GLOBAL
    line 9
    push crc("$greet@GLOBAL")
    pushs "greeting"
    builtin_pop event_add_last 2
    push crc("$load_request@GLOBAL")
    pushs "request_load_l3JhOE"
    builtin_pop event_add_last 2
    push crc("$save_request@GLOBAL")
    pushs "request_save_a3diaA"
    builtin_pop event_add_last 2
    ret

; The load request: a note, then the slot chosen in the load dialog (-1: none).
.function $load_request@GLOBAL
    line 14
    locals int
    pushs "load request"
    builtin_pop debugout 1
    push -1
    push 1
    builtin loadsave_dialog 2
    set_pop int local 0
    load int local 0
    push 1
    add
    jf load_none
    load int local 0
    builtin_pop savefile_load 1
load_none:
    ret

; The save request: the slot chosen in the save dialog, slot 1 shown as new.
.function $save_request@GLOBAL
    line 15
    locals int
    push 1
    push 0
    builtin loadsave_dialog 2
    set_pop int local 0
    load int local 0
    push 1
    add
    jf save_none
    load int local 0
    builtin_pop savefile_save 1
save_none:
    ret

; greet(text): a chime and the voice, and the text in a message box.
.function $greet@GLOBAL
    line 17
    args string
    pushs "demo_chime"
    builtin_pop sound 1
    pushs "demo_greeting"
    builtin_pop voice_raw 1
    load string local -2
    builtin_pop msgbox 1
    ret

main:
    line 24
    locals int
    pushs "demo_loop"
    pushs "demo_intro"
    builtin_pop music_pair 2
    pushs "demo_logo"
    builtin sprite_create_file 1
    set_pop int local 0
    push 190
    push 220
    load int local 0
    builtin_pop sprite_move 3
    push 500
    builtin_pop wait 1
    load int local 0
    builtin_pop sprite_release 1
    push 0
    pushs "opening.mpg"
    builtin_pop movie_texture_play 2
    builtin movie_texture 0
    builtin sprite_create 1
    set_pop int local 0
    push 120
    push 160
    load int local 0
    builtin_pop sprite_move 3
opening:
    push 16
    builtin_pop wait 1
    builtin movie_texture 0
    jt opening
    load int local 0
    builtin_pop sprite_release 1
    push 0
    push 240
    push 320
    push 120
    push 160
    builtin screen_page 0
    builtin_pop grp_boxfill 6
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
    load int local 0
    set_pop save logo
    line 31
    pushs "fade"
    builtin_pop call 1
    line 32
    pushs "effects"
    builtin_pop call 1
    line 33
    pushs "message"
    builtin_pop call 1

    ; The save point: a save keeps the scene so far, and a load goes on from here.
    builtin_pop save_menu_enable 0
    builtin_pop save_enable 0
    pushs "ＢＲＩＶＥＬ　デモ"
    builtin_pop save_point 1

    ; Click to go on.
    line 34
    builtin_pop wait_click 0

    ; Button 1 takes the focus first.
    line 37
    push -2147483599
    push crc("$button_click@GLOBAL")
    push 0
    push crc("$button_enter@GLOBAL")
    push 60
    push 120
    push 300
    push 40
    push 1
    builtin_pop hitarea_add 9
    push 0x32
    push crc("$button_click@GLOBAL")
    push 0
    push crc("$button_enter@GLOBAL")
    push 60
    push 120
    push 300
    push 480
    push 2
    builtin_pop hitarea_add 9
buttons:
    line 50
    builtin_pop hitarea_poll 0
    push 16
    builtin_pop wait 1
    load int save chosen
    jf buttons
    builtin_pop hitarea_clear 0

    ; The picture follows a drag of the left button until it is dropped.
    line 56
    push 0
    push 0
    push 0
    builtin_pop mouse_event_start 3
    push crc("$drop@GLOBAL")
    push crc("$drag@GLOBAL")
    push 0
    push 0
    push 0
    push 0
    builtin_pop mouse_set_left_callbacks 6
drag:
    line 62
    builtin_pop mouse_event_poll 0
    push 16
    builtin_pop wait 1
    load int save dropped
    jf drag
    builtin_pop mouse_event_end 0

    ; The tabbed configuration of the player's settings, once the picture is dropped.
    line 66
    builtin_pop config_dialog_all 0

    line 68
    push -1
    builtin_pop wait 1
    ret

; button_enter(id, x, y, w, h): the picture moves over the button.
.function $button_enter@GLOBAL
    line 72
    load int local -4
    push 160
    sub
    load int local -3
    load int save logo
    builtin_pop sprite_move 3
    ret

; button_click(id, ...): the chosen button's id.
.function $button_click@GLOBAL
    line 75
    load int local -2
    set_pop save chosen
    ret

; drag(x, y): the picture's corner follows the pointer.
.function $drag@GLOBAL
    line 77
    load int local -3
    load int local -2
    load int save logo
    builtin_pop sprite_move 3
    ret

.function $drop@GLOBAL
    line 79
    push 1
    set_pop save dropped
    ret

; Every message-box, clipboard, desktop, registry and shell built-in called once through the whole
; program, a development run: the boxes are answered in turn, the other calls change the clipboard,
; the store and the desktop's opener, sound_is_exist tells whether the data set mounted from the
; folder "more" is searched, and the values worth telling stand in the last box.
.lines 100
.entry main

.function $init@GLOBAL
    line 6
    ret

main:
    line 20
    push 1
    pushs "okcancel"
    builtin msgbox_okcancel 2
    line 21
    push 2
    pushs "retrycancel"
    builtin msgbox_retrycancel 2
    line 22
    push 3
    pushs "yesno"
    builtin msgbox_yesno 2
    line 23
    push 4
    pushs "question"
    builtin msgbox_question 2
    line 24
    pushs "question okcancel"
    builtin msgbox_question_okcancel 1
    line 25
    pushs "question retrycancel"
    builtin msgbox_question_retrycancel 1
    line 26
    pushs "question yesno"
    builtin msgbox_question_yesno 1
    line 27
    pushs "warning"
    builtin msgbox_warning 1
    line 28
    pushs "warning okcancel"
    builtin msgbox_warning_okcancel 1
    line 29
    pushs "warning yesno"
    builtin msgbox_warning_yesno 1
    line 30
    pushs "debug"
    builtin msgbox_debug 1
    line 31
    pushs "debug okcancel"
    builtin msgbox_debug_okcancel 1
    line 32
    pushs "debug retrycancel"
    builtin msgbox_debug_retrycancel 1
    line 33
    pushs "debug yesno"
    builtin msgbox_debug_yesno 1
    line 34
    push 5
    pushs "trace"
    builtin msgbox_trace 2
    line 35
    pushs "hello"
    builtin_pop clipboard_set 1
    line 36
    builtin clipboard_changes 0
    line 37
    builtin clipboard_get$ 0
    line 38
    builtin paste_to_other_window 0
    line 39
    builtin activate_other_window 0
    line 40
    pushs "extra\\more.arc"
    builtin dataset_mount 1
    pushs "ping"
    builtin sound_is_exist 1
    line 41
    pushs "more"
    builtin dataset_unmount 1
    pushs "ping"
    builtin sound_is_exist 1
    line 42
    push 1
    push 0
    builtin double_click_mask 2
    line 43
    push 1
    builtin drop_accept 1
    line 44
    builtin dropped_file$ 0
    line 45
    pushs "taro"
    pushs "name"
    builtin enter_string$ 2
    line 46
    push 1
    builtin fast_mode_flag_set 1
    line 47
    builtin help_open 0
    line 48
    pushs "arrow.cur"
    builtin movie_cursor 1
    line 49
    builtin option_log_no_pic 0
    line 50
    builtin option_log_no_voice 0
    line 51
    builtin option_reprot_no_pic 0
    line 52
    builtin option_reprot_no_voice 0
    line 53
    push 7
    pushs "Level"
    builtin reg_set_int 2
    line 54
    pushs "taro"
    pushs "Hero"
    builtin reg_write_string 2
    line 55
    pushs "none"
    pushs "Hero"
    builtin reg_get_string$ 2
    line 56
    push 2
    pushs "wall.bmp"
    builtin wallpaper_set 2
    line 57
    pushs "#score"
    builtin watch_list 1
    line 58
    pushs "example.com/box"
    builtin web_open 1
    line 59
    builtin_pop msgbox 40
    line 60
    push -1
    builtin_pop wait 1
    ret

; Every backlog, message-window, voice-log and font built-in called once through the whole program, a
; development run: two window pages of text go into the backlog and are walked, counted, replayed,
; cut and cleared; the cursor, font and line text are read back; the missing font file is reported in
; a box; the values worth telling stand in the last box.
.lines 200
.entry main

.function $init@GLOBAL
    line 6
    ret

main:
    line 10
    push 80
    push 560
    push 380
    push 40
    builtin screen_page 0
    builtin_pop console_set 5
    push 28
    push 12
    push 24
    pushs "ＭＳ ゴシック"
    builtin_pop console_font 4
    line 12
    builtin_pop console_nowait_on 0
    builtin_pop console_clear 0
    text "一頁目"
    msg
    line 14
    builtin_pop console_clear 0
    text "二頁目"
    msg
    line 16
    builtin console_get_line_text 0
    builtin console_get_font_size 0
    line 20
    builtin backlog_page_count 0
    builtin backlog_window_count 0
    line 22
    push -2
    builtin backlog_prev_page 1
    line 23
    push -1
    builtin backlog_prev_window 1
    line 24
    push 39972
    builtin backlog_next_page 1
    line 25
    push 39972
    builtin backlog_next_window 1
    line 26
    push 2
    builtin backlog_page_back 1
    line 30
    push 39972
    builtin_pop backlog_replay 1
    line 32
    builtin console_get_line_text 0
    line 33
    builtin_pop console_nowait_off 0
    line 40
    builtin_pop backlog_suspend 0
    builtin_pop console_clear 0
    line 42
    builtin_pop backlog_resume 0
    builtin backlog_page_count 0
    line 44
    builtin_pop backlog_drop_last_page 0
    builtin backlog_page_count 0
    line 46
    builtin_pop console_clear 0
    text "三頁目"
    msg
    builtin_pop backlog_clear 0
    builtin backlog_page_count 0
    line 48
    builtin_pop console_clear 0
    builtin_pop console_skip_top_newline 0
    escape "n"
    builtin console_get_y 0
    line 50
    push 400
    push 100
    builtin_pop console_locate 2
    builtin console_get_x 0
    builtin console_get_y 0
    line 52
    push 410
    push 200
    builtin_pop console_set_pos 2
    builtin console_get_x 0
    builtin console_get_y 0
    builtin console_get_raw_x 0
    builtin console_get_raw_y 0
    line 60
    builtin_pop console_clear 0
    builtin_pop voice_next_male 0
    builtin_pop voice_next_skip 0
    escape "v0vo1"
    text "「はい」"
    msg
    line 62
    push -1
    builtin_pop backlog_replay_nowait 1
    builtin voicelog_count 0
    push 0
    builtin voicelog_get_top 1
    push 0
    builtin voicelog_get_height 1
    push 0
    builtin voicelog_get_voice 1
    push 0
    builtin voicelog_get_voices 1
    line 70
    push 0
    push 0
    builtin_pop message_window_close 2
    builtin message_window_is_open 0
    line 72
    push 0
    push 0
    builtin_pop message_window_open 2
    builtin message_window_is_open 0
    line 80
    pushs "extra.ttf"
    builtin_pop load_font 1
    line 81
    push 2
    builtin_pop set_font_antialias 1
    line 82
    push 12
    push 24
    pushs "ＭＳ ゴシック"
    builtin_pop font_cache_select 3
    line 90
    builtin_pop msgbox 27
    line 92
    push -1
    builtin_pop wait 1
    ret

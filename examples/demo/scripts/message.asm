; The message scene: a message window on the screen page at 330, 10 (300 x 60) with a 20-pixel
; font and lines 24 apart, showing a quotation that the window breaks over two lines, its "。" kept off the start of
; the second line. The quotation's speaker, cut from the text before its "「", shows in a name popup
; under the window; a caption written straight onto the page stands under the picture.
.lines 40
.entry main

; speaker(name): a dark blue popup at 330, 74 (140 x 26) with the name centred in it.
.function $speaker@GLOBAL
    line 9
    args string
    push 0x603010
    push 26
    push 140
    push 74
    push 330
    builtin screen_page 0
    builtin_pop grp_boxfill 6
    line 10
    builtin_pop fontout_push 0
    push 74
    push 330
    builtin screen_page 0
    builtin_pop fontout_locate 3
    push 18
    pushs "ＭＳ ゴシック"
    builtin_pop fontout_font 2
    push 0x80FFFF
    builtin_pop fontout_color 1
    line 11
    push 26
    push 140
    load string local -2
    builtin_pop fontout 3
    builtin_pop fontout_pop 0
    ret

main:
    ; The name event's key is the hash of its name, whatever a game's compiler calls it.
    line 4
    push crc("$speaker@GLOBAL")
    pushs "speaker_dfmihhhcca"
    builtin_pop event_add_last 2
    ; The caption: 24-pixel white text centred under the picture (120, 190, 200 x 30).
    line 5
    builtin_pop fontout_push 0
    push 190
    push 120
    builtin screen_page 0
    builtin_pop fontout_locate 3
    push 24
    pushs "ＭＳ 明朝"
    builtin_pop fontout_font 2
    push 0xFFFFFF
    builtin_pop fontout_color 1
    push 30
    push 200
    pushs "デモ画面"
    builtin_pop fontout 3
    builtin_pop fontout_pop 0
    line 6
    push 60
    push 300
    push 10
    push 330
    builtin screen_page 0
    builtin_pop console_set 5
    push 24
    push -1
    push 20
    pushs "ＭＳ ゴシック"
    builtin_pop console_font 4
    push 0xFFFFFF
    builtin_pop console_color 1
    line 15
    text "案内「ようこそ、ＢＲＩＶＥＬのデモへ。」"
    msg
    ret

; Every number, text, variable, array and text-file built-in called once through the whole program, a
; development run. The values worth telling stand in the last box; a missing variable read by
; get_variable is reported in a box naming its line. The text file is made through the save dialog in
; the game folder and read back as a data file.
.lines 200
.entry main

.function $init@GLOBAL
    line 6
    ret

main:
    line 10
    locals int int[] int[] float[] float[] string[] string[] int[] float[] string[]
    ; Numbers.
    line 11
    push -7
    builtin abs 1
    line 12
    push -2
    push 9
    push 3
    builtin max 3
    line 13
    push -2
    push 9
    push 3
    builtin min 3
    line 14
    pushs " -42x"
    builtin atoi 1
    line 15
    push 0x44
    push 0x434241
    builtin chr$ 2
    line 16
    builtin frame_time 0
    push 300
    sub
    set_pop int local 0
    push 255
    push 1000
    load int local 0
    builtin time_ratio 3
    ; Texts.
    line 20
    pushs "日本go"
    builtin str_length 1
    line 21
    push 2
    pushs "abcdef"
    builtin str_left$ 2
    line 22
    push 3
    push 2
    pushs "abcdef"
    builtin str_mid$ 3
    line 23
    push 2
    pushs "abcdef"
    builtin str_right$ 2
    line 24
    pushs "MiXeD"
    builtin str_lower$ 1
    line 25
    pushs "MiXeD"
    builtin str_upper$ 1
    line 26
    pushs "WORLD"
    pushs "Hello World"
    builtin str_find 2
    line 27
    pushs "abd"
    pushs "abc"
    builtin str_compare 2
    line 28
    pushs "abc"
    pushs "ABC"
    builtin str_compare_nocase 2
    line 29
    pushs "pic*"
    pushs "Picture01.PNG"
    builtin str_match 2
    line 30
    pushs "a, b,c"
    builtin field_count 1
    line 31
    push 1
    pushs " a , \"b c\" ,d"
    builtin field_get$ 2
    line 32
    pushs "AbC"
    builtin name_hash 1
    push crc("abc")
    line 33
    pushs "anything"
    builtin stub_text 1
    ; Variables by name.
    line 40
    pushs "kept"
    pushs "#note"
    builtin_pop set_variable 2
    line 41
    pushs "#note"
    builtin get_variable$ 1
    line 42
    pushs "#note@GLOBAL"
    builtin get_variable_or_empty$ 1
    line 43
    pushs "#gone"
    builtin get_variable 1
    line 44
    pushs "#gone"
    builtin get_variable_or_zero 1
    ; Arrays: 3 elements, so index 5 is index 2; the copies hold the elements set before.
    line 50
    push 3
    builtin int_array_new 1
    setia_pop local 1
    push 7
    push 5
    setelem_pop int[1] local 1
    line 51
    load int[] local 1
    builtin int_array_copy 1
    setia_pop local 2
    push 2
    loadelem int[1] local 2
    line 52
    push 2
    builtin float_array_new 1
    setfa_pop local 3
    pushf 1.5
    push 1
    setelemf_pop float[1] local 3
    line 53
    load float[] local 3
    builtin float_array_copy 1
    setfa_pop local 4
    push 1
    loadelem float[1] local 4
    line 54
    push 2
    push 2
    builtin string_array_new 2
    setsa_pop local 5
    pushs "x"
    push 1
    push 1
    setelems_pop string[2] local 5
    line 55
    load string[] local 5
    builtin string_array_copy 1
    setsa_pop local 6
    push 1
    push 1
    loadelem string[2] local 6
    ; The default arrays hold one element: index 5 is index 0.
    line 56
    builtin int_array_default 0
    setia_pop local 7
    push 9
    push 0
    setelem_pop int[1] local 7
    push 5
    loadelem int[1] local 7
    line 57
    builtin float_array_default 0
    setfa_pop local 8
    push 5
    loadelem float[1] local 8
    line 58
    builtin string_array_default 0
    setsa_pop local 9
    pushs "one"
    push 0
    setelems_pop string[1] local 9
    push 5
    loadelem string[1] local 9
    ; A text file written and read back.
    line 60
    pushs "notes"
    builtin textfile_create 1
    set_pop int local 0
    line 61
    pushs "12,\"two\",rest of it\n; only a comment\n\nfourth"
    load int local 0
    builtin textfile_write 2
    load int local 0
    sub
    line 62
    load int local 0
    builtin_pop textfile_close 1
    line 63
    pushs "notes.txt"
    builtin textfile_open 1
    set_pop int local 0
    line 64
    load int local 0
    builtin textfile_read_int 1
    line 65
    load int local 0
    builtin textfile_read_field$ 1
    line 66
    load int local 0
    builtin textfile_read_line$ 1
    line 67
    load int local 0
    builtin textfile_read_text$ 1
    line 68
    load int local 0
    builtin_pop textfile_close 1
    ; The clock and chance, first in the box.
    line 70
    push 6
    builtin rand 1
    line 71
    builtin time_string$ 0
    line 72
    builtin date_string$ 0
    line 80
    builtin_pop msgbox 39
    line 81
    push -1
    builtin_pop wait 1
    ret

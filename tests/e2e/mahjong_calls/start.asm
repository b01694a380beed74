; Every mahjong built-in called once through the whole program, a development run: the game's
; variables declared as a mahjong script declares them, four players, a complete pinfu
; hand for the human; its score, waits and yaku are fixed, the wall's draws are not, so a draw is
; told by the kind it was asked for or by being a tile at all. The last box holds what the script kept.
.lines 200
.entry main

.function $init@GLOBAL
    line 6
    ret

main:
    line 10
    push 0
    set_pop int save "@M_my_score@GLOBAL"
    push 14
    builtin int_array_new 1
    setia_pop save "@M_my_pre_te#@GLOBAL"
    push 14
    builtin int_array_new 1
    setia_pop save "@M_my_naki_flag#@GLOBAL"
    push 14
    builtin int_array_new 1
    setia_pop save "@M_my_naki_flag2#@GLOBAL"
    push 40
    builtin int_array_new 1
    setia_pop save "@M_my_sute#@GLOBAL"
    push 0
    set_pop int save "@M_my_is_reach@GLOBAL"
    push 0
    set_pop int save "@M_my_reach_cyokugo@GLOBAL"
    push 0
    set_pop int save "@M_my_kaze@GLOBAL"
    push 0
    set_pop int save "@M_my_luck@GLOBAL"
    push 0
    set_pop int save "@M_my_unluck@GLOBAL"
    push 0
    set_pop int save "@M_tatioya@GLOBAL"
    push 0
    set_pop int save "@M_ba_kaze@GLOBAL"
    push 0
    set_pop int save "@M_ba_mawari@GLOBAL"
    push 0
    set_pop int save "@M_kan_kazu@GLOBAL"
    push 0
    set_pop int save "@M_ba_100ten@GLOBAL"
    push 0
    set_pop int save "@M_ba_1000ten@GLOBAL"
    push 12
    builtin int_array_new 1
    setia_pop save "@M_dora#@GLOBAL"
    push 12
    builtin int_array_new 1
    setia_pop save "@M_dora_ura#@GLOBAL"
    push 0
    set_pop int save "@M_maj_mode@GLOBAL"
    push 0
    set_pop int save "@M_pi_tumo_nokori@GLOBAL"
    push 14
    builtin int_array_new 1
    setia_pop save "@M_reach_sel_stat#@GLOBAL"
    push 42
    builtin int_array_new 1
    setia_pop save "@M_com_end#@GLOBAL"
    push 42
    builtin int_array_new 1
    setia_pop save "@M_com_end2#@GLOBAL"
    push 42
    builtin int_array_new 1
    setia_pop save "@M_com_endnaki#@GLOBAL"
    push 42
    builtin int_array_new 1
    setia_pop save "@M_com_endnaki2#@GLOBAL"
    push 3
    builtin int_array_new 1
    setia_pop save "@M_com_do_reach#@GLOBAL"
    push 3
    builtin int_array_new 1
    setia_pop save "@M_com_do_naki#@GLOBAL"
    push 3
    builtin int_array_new 1
    setia_pop save "@M_com_te_susunda#@GLOBAL"
    push 3
    builtin int_array_new 1
    setia_pop save "@M_com_is_tenpai#@GLOBAL"
    push 0
    set_pop int save "@M_com_yuusen@GLOBAL"
    push 120
    builtin int_array_new 1
    setia_pop save "@M_com_sute#@GLOBAL"
    push 3
    builtin int_array_new 1
    setia_pop save "@M_com_score#@GLOBAL"
    push 3
    builtin int_array_new 1
    setia_pop save "@M_com_kaze#@GLOBAL"
    push 42
    builtin int_array_new 1
    setia_pop save "@M_com_pre_te#@GLOBAL"
    push 42
    builtin int_array_new 1
    setia_pop save "@M_com_naki_flag#@GLOBAL"
    push 42
    builtin int_array_new 1
    setia_pop save "@M_com_naki_flag2#@GLOBAL"
    push 3
    builtin int_array_new 1
    setia_pop save "@M_com_is_reach#@GLOBAL"
    push 3
    builtin int_array_new 1
    setia_pop save "@M_com_reach_cyokugo#@GLOBAL"
    push 3
    builtin int_array_new 1
    setia_pop save "@com_id#@GLOBAL"
    push 3
    builtin int_array_new 1
    setia_pop save "@com_lvl#@GLOBAL"
    push 3
    builtin int_array_new 1
    setia_pop save "@com_tuyosa#@GLOBAL"
    push 3
    builtin int_array_new 1
    setia_pop save "@com_luck#@GLOBAL"
    push 3
    builtin int_array_new 1
    setia_pop save "@com_unluck#@GLOBAL"
    push 3
    builtin int_array_new 1
    setia_pop save "@ply_luck_seed#@GLOBAL"
    push 3
    builtin int_array_new 1
    setia_pop save "@ply_unluck_seed#@GLOBAL"
    push 0
    set_pop int save "@O_is_tumo_not_wait@GLOBAL"
    push 0
    set_pop int save "@O_is_quit@GLOBAL"
    push 0
    set_pop int save "@O_winner@GLOBAL"
    push 0
    set_pop int save "@O_is_tenho@GLOBAL"
    push 0
    set_pop int save "@O_is_haitei@GLOBAL"
    push 0
    set_pop int save "@O_is_tumo@GLOBAL"
    push 0
    set_pop int save "@O_is_kan_cyokugo@GLOBAL"
    push 0
    set_pop int save "@O_is_kandora_akero@GLOBAL"
    push 0
    set_pop int save "@M_last_sute@GLOBAL"
    push 0
    set_pop int save "@M_last_sute_pl@GLOBAL"
    push 0
    set_pop int system "#kuitan@CONFIG"
    push 0
    set_pop int system "#tumopin@CONFIG"
    push 0
    set_pop int system "#uradora@CONFIG"
    push 0
    set_pop int system "#kandora@CONFIG"
    push 0
    set_pop int system "#akau@CONFIG"
    push 0
    set_pop int system "#dobon@CONFIG"
    push 0
    set_pop int system "#tonnan@CONFIG"
    push 0
    set_pop int system "#syairi@CONFIG"
    push 0
    set_pop int system "#oyanagare@CONFIG"
    push 0
    set_pop int save "@ConEn@GLOBAL"
    push 0
    set_pop int save "@InSuv@GLOBAL"
    push 8
    builtin int_array_new 1
    setia_pop save "@M_yaku_no#@GLOBAL"
    push 8
    builtin int_array_new 1
    setia_pop save "@M_yaku_han#@GLOBAL"
    push 0
    set_pop int save "@M_yaku_fu_total@GLOBAL"
    push 0
    set_pop int save "@M_yaku_han_total@GLOBAL"
    push 0
    set_pop int save "@M_yaku_man_total@GLOBAL"
    push 0
    set_pop int save "@M_yaku_score@GLOBAL"
    push 0
    set_pop int save "@M_yaku_score_ko@GLOBAL"
    push 0
    set_pop int save "@M_yaku_score_oya@GLOBAL"
    push 0
    set_pop int save "@M_yaku_is_tumo@GLOBAL"
    push 0
    set_pop int save "@M_yaku_is_reach@GLOBAL"
    push 0
    set_pop int save "@M_yaku_my_kaze@GLOBAL"
    line 12
    push 4
    set_pop int save "@M_maj_mode@GLOBAL"
    push 1
    set_pop int save "@M_my_kaze@GLOBAL"
    push -1
    push 0
    setelem_pop int[1] save "@M_dora#@GLOBAL"
    push -1
    push 0
    setelem_pop int[1] save "@M_dora_ura#@GLOBAL"
    push 10
    push 0
    setelem_pop int[1] save "@M_my_pre_te#@GLOBAL"
    push 20
    push 1
    setelem_pop int[1] save "@M_my_pre_te#@GLOBAL"
    push 30
    push 2
    setelem_pop int[1] save "@M_my_pre_te#@GLOBAL"
    push 60
    push 3
    setelem_pop int[1] save "@M_my_pre_te#@GLOBAL"
    push 70
    push 4
    setelem_pop int[1] save "@M_my_pre_te#@GLOBAL"
    push 120
    push 5
    setelem_pop int[1] save "@M_my_pre_te#@GLOBAL"
    push 121
    push 6
    setelem_pop int[1] save "@M_my_pre_te#@GLOBAL"
    push 140
    push 7
    setelem_pop int[1] save "@M_my_pre_te#@GLOBAL"
    push 152
    push 8
    setelem_pop int[1] save "@M_my_pre_te#@GLOBAL"
    push 160
    push 9
    setelem_pop int[1] save "@M_my_pre_te#@GLOBAL"
    push 270
    push 10
    setelem_pop int[1] save "@M_my_pre_te#@GLOBAL"
    push 280
    push 11
    setelem_pop int[1] save "@M_my_pre_te#@GLOBAL"
    push 290
    push 12
    setelem_pop int[1] save "@M_my_pre_te#@GLOBAL"
    push 80
    push 13
    setelem_pop int[1] save "@M_my_pre_te#@GLOBAL"
    line 20
    push 3
    builtin mahjong_hand_score 1
    line 21
    builtin mahjong_my_is_agari 0
    line 22
    builtin_pop mahjong_yaku_export 0
    load int save "@M_yaku_fu_total@GLOBAL"
    line 23
    push 3
    builtin mahjong_tenpai_count 1
    line 24
    push 3
    builtin mahjong_is_furiten 1
    line 25
    builtin mahjong_can_reach 0
    line 26
    push 0
    builtin mahjong_can_kan 1
    line 27
    push 3
    builtin_pop mahjong_sort_hand 1
    push 13
    loadelem int[1] save "@M_my_pre_te#@GLOBAL"
    line 30
    push 122
    push 3
    builtin_pop mahjong_do_pon 2
    push 13
    loadelem int[1] save "@M_my_pre_te#@GLOBAL"
    line 31
    push 15
    push 170
    push 3
    builtin_pop mahjong_do_chi 3
    push 13
    loadelem int[1] save "@M_my_pre_te#@GLOBAL"
    line 32
    push 123
    push 3
    builtin mahjong_do_kan 2
    line 40
    builtin mahjong_wall_build 0
    line 41
    push 31
    builtin mahjong_draw_kind 1
    push 10
    div
    line 42
    builtin mahjong_draw 0
    builtin_pop mahjong_wall_return 1
    line 43
    builtin_pop mahjong_set_winds 0
    load int save "@M_my_kaze@GLOBAL"
    line 44
    builtin_pop mahjong_deal_my_hand 0
    push 13
    loadelem int[1] save "@M_my_pre_te#@GLOBAL"
    builtin mahjong_my_draw 0
    push 0
    ge
    line 45
    builtin_pop mahjong_add_dora 0
    push 0
    loadelem int[1] save "@M_dora#@GLOBAL"
    push 0
    ge
    line 50
    builtin mahjong_com_plan 0
    line 51
    push 0
    builtin_pop mahjong_com_reset_hand 1
    line 52
    push 0
    builtin mahjong_com_draw 1
    push 0
    ge
    line 53
    push 0
    builtin mahjong_com_discard_slot 1
    push 14
    lt
    line 54
    push 1
    builtin mahjong_com_try_chi 1
    push 2
    lt
    line 55
    push 2
    builtin mahjong_com_try_pon 1
    push 2
    lt
    line 56
    push 1
    builtin mahjong_com_take_target 1
    push 2
    lt
    line 57
    push 110
    push 2
    builtin mahjong_com_swap_tile 2
    push 2
    lt
    line 58
    builtin mahjong_ryukyoku_settle 0
    push 2
    lt
    line 60
    builtin_pop msgbox 25
    line 62
    push -1
    builtin_pop wait 1
    ret

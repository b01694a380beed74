// Slot codes and the quick ring, quick saves and loads with their boxes, slot titles, copies and
// thumbnails, and the system data file with the seen table.
#include "graphics/page/page.h"
#include "tests/shell/save/save_fixture.h"

namespace {

// Checks saving and loading through what ends up on disk, in the stored settings and in the
// message boxes. Tests that write a slot first call run_to_save_point, which leaves the snapshot
// that savefile_save and quick_save put in the file. A load call only stages the file: the state
// changes later, when the run cycle resets and then reads it. QuickNum, the thumbnail, the seen
// table and the system variables live outside the test object, so tests set or clear them before
// they compare.
class save_slots : public save_test {
protected:
    void SetUp() override {
        save_test::SetUp();
        // With both at 0 no question box comes up, so the tests can compare the whole list of
        // boxes with just the result messages.
        reg_value_set(reg_value::QuicksaveFailsafe, 0);
        reg_value_set(reg_value::QuickloadFailsafe, 0);
    }
};

TEST_F(save_slots, codes_name_the_last_save_numbered_slots_and_the_quick_ring) {
    struct code_case {
        int32_t code, quick;
        const char* file;
    } cases[] = {
        {-5, 0, "savedata\\brivel_last.sav"},      {10001, 3, "savedata\\brivel_last.sav"},
        {0, 0, "savedata\\brivel_0000.sav"},       {9999, 0, "savedata\\brivel_9999.sav"},
        {10003, 0, "savedata\\brivel_quick0.sav"}, {10003, 5, "savedata\\brivel_quick5.sav"},
        {10010, 5, "savedata\\brivel_quick6.sav"}, {10004, 0, "savedata\\brivel_quick7.sav"},
        {10000, 0, "savedata\\brivel_quick3.sav"}, {30000, 0, "savedata\\brivel_quick3.sav"},
        // A stored QuickNum outside the ring is taken modulo 8.
        {10003, -1, "savedata\\brivel_quick7.sav"}, {10003, 9, "savedata\\brivel_quick1.sav"},
    };
    // Ring codes count back from the current file: (QuickNum - (code - 10003)) modulo 8, brought
    // into 0 to 7. Code 10010 with QuickNum 5 gives 5 - 7 = -2, so file 6; code 30000 with 0 gives
    // -19997, so file 3.
    for (const code_case& c : cases) {
        SCOPED_TRACE(c.code);
        reg_value_set(reg_value::QuickNum, c.quick);
        EXPECT_EQ(slot_path(c.code), c.file);
    }
}

TEST_F(save_slots, a_quick_save_after_seven_wraps_to_file_zero_and_loads_back) {
    reg_value_set(reg_value::QuickNum, 7);
    run_to_save_point();
    // The save goes to the file after QuickNum, 7 + 1 taken modulo 8, and QuickNum then moves to
    // 0.
    quick_save();
    EXPECT_TRUE(os_is_file("savedata/brivel_quick0.sav"));
    EXPECT_EQ(reg_value_int(reg_value::QuickNum), 0);
    EXPECT_EQ(box_texts(), std::vector<std::string>{"クイックセーブしました"});
    EXPECT_EQ(slot_path(10003), "savedata\\brivel_quick0.sav");
    // One step back from file 0 wraps to 7. Only the path is made here; no such file has been
    // written.
    EXPECT_EQ(slot_path(10004), "savedata\\brivel_quick7.sav");
    // -1 means the load was accepted. Nothing is restored yet: the stop code and the pending flag
    // tell the run loop to do it.
    EXPECT_EQ(quick_load(), -1);
    EXPECT_EQ(stop_code, stop_load);
    EXPECT_EQ(save_state.load_pending, 1);
}

TEST_F(save_slots, quick_requests_save_and_make_the_loop_return_load_in_the_same_pass) {
    run_to_save_point();
    // Without a quick file the request is consumed without a load.
    system_request_ask(5);
    // False means the loop need not stop. Request 5 is the quick load, refused with a box, and the
    // pending code must fall back to 0 or the request would be served again.
    EXPECT_FALSE(system_request_dispatch());
    EXPECT_EQ(system_request_pending_code(), 0);
    system_request_ask(6);
    EXPECT_FALSE(system_request_dispatch());
    EXPECT_TRUE(os_is_file("savedata/brivel_quick1.sav"));
    system_request_ask(5);
    // This time a quick file exists, so the same request ends the passes with the load stop code.
    // The successful load adds no box, which is why the list below holds two texts.
    EXPECT_EQ(run_passes(3), stop_load);
    EXPECT_EQ(box_texts(), (std::vector<std::string>{"クイックセーブされていません", "クイックセーブしました"}));
}

TEST_F(save_slots, the_quick_save_question_answered_no_writes_nothing) {
    reg_value_set(reg_value::QuicksaveFailsafe, 1);
    run_to_save_point();
    // The answer is queued before the call, because the box is answered from this queue while
    // quick_save is still running.
    headless_push_answers({os_box_answer::no});
    quick_save();
    EXPECT_FALSE(os_is_file("savedata/brivel_quick1.sav"));
    EXPECT_EQ(box_texts(), std::vector<std::string>{"クイックセーブします。よろしいですか？"});
}

TEST_F(save_slots, a_failed_quick_save_shows_the_write_error_and_keeps_quick_num) {
    reg_value_set(reg_value::QuickNum, 2);
    run_to_save_point();
    // Makes the next file replacement fail, which is the step quick_save needs to put its file in
    // place.
    headless_fail_next_replace(1);
    quick_save();
    // QuickNum moves on only after a good write. Had it become 3, code 10003 would name a file
    // that was never written.
    EXPECT_EQ(reg_value_int(reg_value::QuickNum), 2);
    EXPECT_EQ(box_texts(), std::vector<std::string>{"ファイルの書き込みでエラーが発生しました"});
}

TEST_F(save_slots, quick_load_without_a_file_or_of_a_bad_file_says_so_and_loads_nothing) {
    EXPECT_EQ(quick_load(), 0);
    // QuickNum is 0, so quick_load looks for file 0. The file now exists but is no save, which
    // gives the second message instead of the first.
    write_file("savedata/brivel_quick0.sav", std::vector<uint8_t>(100, 'x'));
    EXPECT_EQ(quick_load(), 0);
    EXPECT_EQ(box_texts(), (std::vector<std::string>{"クイックセーブされていません", "ロードに失敗しました"}));
    EXPECT_NE(stop_code, stop_load);
    EXPECT_FALSE(save_load_staged());
}

TEST_F(save_slots, the_last_save_file_is_not_written_while_a_load_is_pending) {
    run_to_save_point();
    save_state.load_pending = 1;
    // The refused save also uses up the pending flag, so it blocks one call and not the ones after
    // it.
    EXPECT_FALSE(savefile_save(-1));
    EXPECT_FALSE(os_is_file("savedata/brivel_last.sav"));
    EXPECT_EQ(save_state.load_pending, 0);
    // The pending flag is already 0 here, so this refusal can only come from menu_enabled. With
    // both conditions lifted the same call writes the file.
    save_state.menu_enabled = 0;
    EXPECT_FALSE(savefile_save(-1));
    save_state.menu_enabled = 1;
    EXPECT_TRUE(savefile_save(-1));
    EXPECT_TRUE(os_is_file("savedata/brivel_last.sav"));
}

TEST_F(save_slots, titles_are_read_and_rewritten_in_place_keeping_the_file_time) {
    run_to_save_point();
    ASSERT_TRUE(savefile_save(3));
    // An old time, a billion seconds after 1970, makes any rewrite that touches the file time show
    // up. It is read back below, so the comparison uses the time as the file system stored it.
    ASSERT_TRUE(os_set_file_time("savedata/brivel_0003.sav", os_file_time_from_unix_ns(1'000'000'000'000'000'000)));
    uint64_t time = *os_file_time("savedata/brivel_0003.sav");
    EXPECT_EQ(slot_title_read(3), "chapter 1");
    // 600 bytes of double-byte characters are cut at a character boundary within 511 bytes.
    std::string long_title;
    for (int i = 0; i < 300; ++i) long_title += "あ";
    EXPECT_TRUE(slot_title_write(3, long_title));
    // A cut at 511 bytes would leave part of a character at the end; 510 is the last whole
    // boundary.
    EXPECT_EQ(slot_title_read(3), long_title.substr(0, 510));
    EXPECT_EQ(*os_file_time("savedata/brivel_0003.sav"), time);
    EXPECT_FALSE(slot_date_read(3).empty());
    // Slot 4 was never saved: a missing file gives empty strings for title and date.
    EXPECT_EQ(slot_title_read(4), "");
    EXPECT_EQ(slot_date_read(4), "");
}

// A 32-bit page whose pixel (x, y) is blue x, green y, red x + y.
page* ramp_page(int32_t w, int32_t h) {
    page* p = page_create32(w, h, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* px = page_row(*p, y) + 4 * x;
            px[0] = uint8_t(x);
            px[1] = uint8_t(y);
            px[2] = uint8_t(x + y);
            // A nonzero fourth byte in the source lets a test see that the thumbnail clears it
            // instead of copying it.
            px[3] = 0xAA;
        }
    return p;
}

TEST_F(save_slots, thumbnails_average_four_samples_per_cell_and_refuse_bad_pages) {
    page* p = ramp_page(100, 50);
    ASSERT_TRUE(thumbnail_grab(10, 5, p->id));
    ASSERT_EQ(save_thumbnail().size(), 10u * 5 * 4);
    // Cell (1, 1): base (10, 10), samples at x 12, 14, 16, 18 and y 12, 16, 18, 14.
    const uint8_t* cell = save_thumbnail().data() + (1 * 10 + 1) * 4;
    // Each cell covers 10 by 10 pixels, 100 / 10 across and 50 / 5 down. Blue holds x, so the four
    // samples give 60 / 4 = 15.
    EXPECT_EQ(cell[0], (12 + 14 + 16 + 18) / 4);
    EXPECT_EQ(cell[1], (12 + 16 + 18 + 14) / 4);
    EXPECT_EQ(cell[3], 0);
    EXPECT_EQ(save_header_int(save_off_thumb_w), 10);

    // The refusals in turn: a page that is not 32-bit, an id with no page, a negative width and a
    // width that is too large.
    page* grey = page_create8(20, 20, 0);
    EXPECT_FALSE(thumbnail_grab(4, 4, grey->id));
    EXPECT_FALSE(thumbnail_grab(4, 4, 999999));
    EXPECT_FALSE(thumbnail_grab(-1, 4, p->id));
    EXPECT_FALSE(thumbnail_grab(100000, 4, p->id));
    EXPECT_EQ(save_header_int(save_off_thumb_w), 10) << "a refused grab keeps the thumbnail";
    // A source smaller than the thumbnail still samples inside the page.
    EXPECT_TRUE(thumbnail_grab(200, 100, p->id));

    // Zero by zero is no error: it drops the thumbnail, and the save below then records a width of
    // 0.
    EXPECT_TRUE(thumbnail_grab(0, 0, p->id));
    EXPECT_TRUE(save_thumbnail().empty());
    run_to_save_point();
    ASSERT_TRUE(savefile_save(1));
    EXPECT_EQ(save_header_int(save_off_thumb_w), 0);
}

TEST_F(save_slots, sampling_clips_its_rectangle_to_the_page_and_puts_clip_to_the_destination) {
    page* p = ramp_page(100, 50);
    // Half the rectangle lies outside: the cells cover what is inside, from (0, 0).
    std::vector<uint8_t> px = thumbnail_sample(*p, -50, -50, 150, 100, 10, 5);
    ASSERT_EQ(px.size(), 10u * 5 * 4);
    // The rectangle runs from -50 to 100 across and to 50 down, so clipping leaves the full 100 by
    // 50 page and cells of 10 by 10. Sampling the unclipped rectangle would give other values.
    EXPECT_EQ(px[0], (2 + 4 + 6 + 8) / 4);
    EXPECT_TRUE(thumbnail_sample(*p, 200, 0, 10, 10, 2, 2).empty()) << "nothing of it on the page";
    EXPECT_TRUE(thumbnail_sample(*p, 0, 0, 0, 10, 2, 2).empty());

    ASSERT_TRUE(thumbnail_grab(8, 4, p->id));
    page* dest = page_create32(20, 20, 0);
    load_script("put", R"(
        .entry start
        start:
            push 18
            push 18
            push )" + std::to_string(dest->id) + R"(
            builtin thumbnail_put 3
            push 100
            push 100
            push )" + std::to_string(dest->id) + R"(
            builtin thumbnail_put 3
            builtin_pop test_log 2
            ret
    )");
    thread_clear(main_thread());
    // Points the cleared main thread straight at the entry of the new script. The object is found
    // under the upper-case name with its extension.
    main_thread()->frames[0].ip = script_entry_address(script_object_find("PUT.BVO"));
    run_passes(3);
    // The second result is on top: nothing visible at 100, 100; a corner visible at 18, 18.
    EXPECT_EQ(script_log, std::vector<std::string>{"-1 0"});
    // Destination pixel (19, 19) lies one right and one down from the corner at 18, so it must
    // equal thumbnail cell (1, 1), at index 1 * 8 + 1.
    EXPECT_EQ(page_row(*dest, 19)[4 * 19], save_thumbnail()[(1 * 8 + 1) * 4]);
}

TEST_F(save_slots, a_saved_thumbnail_comes_back_from_the_file) {
    page* p = ramp_page(64, 32);
    ASSERT_TRUE(thumbnail_grab(8, 4, p->id));
    std::vector<uint8_t> grabbed = save_thumbnail();
    run_to_save_point();
    ASSERT_TRUE(savefile_save(1));
    // Emptied so that the pixels compared below can only have come from the file.
    save_thumbnail().clear();
    ASSERT_EQ(savefile_load(1), 0);
    load_in_run_cycle();
    EXPECT_EQ(save_thumbnail(), grabbed);
    EXPECT_EQ(save_header_int(save_off_thumb_w), 8);
}

TEST_F(save_slots, seen_names_share_one_key_per_base_name_and_the_table_fills_up) {
    EXPECT_EQ(seen_register("CG01.png"), 0);
    EXPECT_EQ(seen_register("cg01"), 0);
    EXPECT_EQ(seen_register("Cg01.txt"), 0);
    EXPECT_TRUE(seen_contains("cg01.bmp"));
    EXPECT_FALSE(seen_contains("cg02"));
    // Three spellings, one entry: case and extension do not count, so the second place is still
    // free.
    EXPECT_EQ(seen_table()[1], 0u);
    // Starts at 1 because cg01 already holds a place; the loop fills the remaining ones exactly.
    for (int i = 1; i < seen_table_size; ++i) ASSERT_EQ(seen_register("n" + std::to_string(i)), 0);
    std::array<uint32_t, seen_table_size> full = seen_table();
    EXPECT_EQ(seen_register("one more"), -1);
    EXPECT_EQ(seen_table(), full);
    // A known name still succeeds in a full table, since it needs no new place.
    EXPECT_EQ(seen_register("cg01"), 0);
}

TEST_F(save_slots, system_data_keeps_persistent_variables_and_seen_keys) {
    seen_register("ending1");
    EXPECT_TRUE(system_data_write());
    EXPECT_FALSE(os_is_file("savedata/brivel_system.bvd")) << "no persistent variable, no file";
    set_var(scope_system, "flag", string_value("seen all"));
    EXPECT_TRUE(system_data_write());
    ASSERT_TRUE(os_is_file("savedata/brivel_system.bvd"));

    // Variables and seen keys are both dropped from memory, so what is found after the read came
    // from the file.
    var_table_free(system_vars);
    system_data_state_clear();
    system_data_read();
    ASSERT_NE(var(scope_system, "flag"), nullptr);
    EXPECT_STREQ(string_text(slot_handle(*var(scope_system, "flag"))), "seen all");
    EXPECT_TRUE(seen_contains("ending1"));
}

TEST_F(save_slots, a_damaged_system_data_file_starts_empty_and_is_kept_aside) {
    set_var(scope_system, "flag", int_value(5));
    ASSERT_TRUE(system_data_write());
    std::vector<uint8_t> good = file_bytes("savedata/brivel_system.bvd");
    struct damage {
        const char* name;
        std::size_t at;
        uint8_t value;
        bool keeps_seen;
    } cases[] = {{"other magic", 0, 'X', false}, {"count beyond the file", 19, 0x10, true}};
    seen_register("ending1");
    ASSERT_TRUE(system_data_write());
    good = file_bytes("savedata/brivel_system.bvd");
    for (const damage& d : cases) {
        SCOPED_TRACE(d.name);
        std::vector<uint8_t> bad = good;
        bad[d.at] = d.value;
        write_file("savedata/brivel_system.bvd", bad);
        // Removes the copy set aside by the case before, which could otherwise pass for this
        // one's.
        os_remove_file("savedata/brivel_system.bvd.damaged");
        var_table_free(system_vars);
        system_data_state_clear();
        system_data_read();
        EXPECT_EQ(system_vars.count, 0);
        // Both kinds of damage lose the variables, but a bad count leaves the seen keys readable
        // while a bad magic loses everything.
        EXPECT_EQ(seen_contains("ending1"), d.keeps_seen);
        EXPECT_EQ(file_bytes("savedata/brivel_system.bvd.damaged"), bad);
    }
}

TEST_F(save_slots, a_copy_keeps_the_file_time_and_a_copy_onto_itself_keeps_the_slot) {
    run_to_save_point();
    ASSERT_TRUE(savefile_save(1));
    std::vector<uint8_t> saved = file_bytes("savedata/brivel_0001.sav");
    // Each call pushes the destination slot first and the source second: 1 onto itself, 1 to 2,
    // then the absent 9 to 5.
    load_script("copy", R"(
        .entry start
        start:
            push 1
            push 1
            builtin_pop savefile_copy 2
            push 2
            push 1
            builtin_pop savefile_copy 2
            push 5
            push 9
            builtin_pop savefile_copy 2
            ret
    )");
    // Slot 5 needs a file beforehand, or its deletion could not be seen.
    write_file("savedata/brivel_0005.sav", {1, 2, 3});
    start_at(0);
    thread_clear(main_thread());
    main_thread()->frames[0].ip = script_entry_address(script_object_find("COPY.BVO"));
    run_passes(3);
    EXPECT_EQ(file_bytes("savedata/brivel_0001.sav"), saved);
    EXPECT_EQ(file_bytes("savedata/brivel_0002.sav"), saved);
    EXPECT_EQ(os_file_time("savedata/brivel_0002.sav"), os_file_time("savedata/brivel_0001.sav"));
    EXPECT_FALSE(os_is_file("savedata/brivel_0005.sav")) << "a copy from a missing slot deletes the destination";
}

}  // namespace

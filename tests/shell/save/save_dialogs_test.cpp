// The save file dialogs: LOADSAVE's pages and rows, its first page, the choice it gives in either
// mode, and the by-name dialogs with their suggested names, folders and failures.
#include "shell/save/save_dialogs.h"

#include "core/config/registry.h"
#include "graphics/page/page.h"
#include "platform/headless/headless_input.h"
#include "tests/shell/save/save_fixture.h"

namespace {

// These tests run the save dialogs without a user: a case queues the actions first, then calls the
// dialog, which works through them and returns its choice. Afterwards the record of the last
// dialog shows how its controls, caption and picture stood at the end. Slots are filled with real
// save files, which need a save point to have been reached first. Stored settings and the last
// folder carry over from one dialog to the next, so the order of calls within a case matters.
class save_dialogs : public save_test {
protected:
    void SetUp() override {
        save_test::SetUp();
        // Records of earlier dialogs are dropped, so the last record belongs to a dialog of the
        // running test.
        headless_clear_dialogs();
        save_dialogs_state_clear();
        builtin_register_table(save_dialog_builtins());
    }
    void TearDown() override {
        save_dialogs_state_clear();
        save_test::TearDown();
    }
    static headless_dialog_action act(std::string verb, int32_t id = 0, int32_t value = 0, std::string text = {}) {
        return headless_dialog_act(std::move(verb), id, value, std::move(text));
    }
    // A save file at the slot with the title given.
    void save_slot(int32_t code, const char* title) {
        // The file is written before its title is set. A failing ASSERT leaves just this helper,
        // and the calling test goes on.
        ASSERT_TRUE(savefile_save(code));
        ASSERT_TRUE(slot_title_write(code, title));
    }
    // Looks in the record of the last dialog and gives null when that dialog had no such control.
    // The pointer refers into that record, so it is asked for anew after each dialog.
    static const os_control* final_control(int32_t id) {
        for (const os_control& c : headless_dialogs().back().final_controls)
            if (c.id == id) return &c;
        return nullptr;
    }
};

// Pages start at 101, 201 and so on in steps of 100, with 1101 accepted for loading alone. The
// refused values each miss in their own way: 150 lies inside a page, 100 just before one, 1201 is
// one page too far, and -99 fits the steps but comes before the first page.
TEST_F(save_dialogs, the_first_page_is_the_stored_base_when_it_names_a_page_of_the_mode) {
    struct base_case {
        int32_t stored;
        bool load;
        int32_t first;
    } cases[] = {
        {101, false, 101},  {1001, true, 1001}, {501, false, 501},
        {1101, true, 1101},  // Auto / Quick in load mode only
        {1101, false, 101},
        // No page starts there: page 1.
        {150, true, 101},   {100, true, 101},   {1201, true, 101},  {0, false, 101}, {-99, true, 101},
    };
    for (const base_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + (c.load ? " load" : " save"));
        EXPECT_EQ(loadsave_first_base(c.stored, c.load), c.first);
    }
}

// On an ordinary page the code is base plus row, so 1001 with row 9 gives 1010. The page at 1101
// counts from 10001 instead, so row 2 gives 10003, and its row 1 is a gap. Rows outside 0 to 9
// give -1.
TEST_F(save_dialogs, rows_name_their_slots_and_the_empty_auto_quick_row_names_none) {
    struct row_case {
        int32_t base, row, code;
    } cases[] = {
        {101, 0, 101},     {101, 9, 110},     {1001, 9, 1010},   {1101, 0, 10001}, {1101, 1, -1},
        {1101, 2, 10003},  {1101, 9, 10010},  {101, -1, -1},     {101, 10, -1},
    };
    for (const row_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.base) + " row " + std::to_string(c.row));
        EXPECT_EQ(loadsave_row_code(c.base, c.row), c.code);
    }
}

TEST_F(save_dialogs, a_page_shows_numbers_titles_split_at_the_mark_dates_and_new) {
    run_to_save_point();
    save_slot(201, "第一章∵森の入口");
    save_slot(203, "印のない題");
    // The second argument is the slot to be marked NEW, here 203.
    std::vector<std::string> rows = loadsave_page_rows(201, 203);
    ASSERT_EQ(rows.size(), 10u);
    const std::string none = "\t\t\t";
    // Slots are numbered through all the pages at ten to a page, so the second page starts at 11.
    // A title is split at its mark into two columns; without a mark, as in slot 203, the first
    // column stays empty and the whole title goes into the second.
    EXPECT_EQ(rows[0], " 11\t第一章\t森の入口\t" + slot_date_read(201) + "\t");
    // An empty slot keeps its number and all four tabs, so each row has the same five columns.
    EXPECT_EQ(rows[1], " 12" + none + "\t");
    EXPECT_EQ(rows[2], " 13\t\t印のない題\t" + slot_date_read(203) + "\tNEW");
    EXPECT_EQ(rows[9], " 20" + none + "\t");
    EXPECT_FALSE(slot_date_read(201).empty());
}

TEST_F(save_dialogs, the_auto_quick_page_shows_the_last_save_a_gap_and_the_ring_newest_first) {
    run_to_save_point();
    // The ring number must be set before saving, because the quick codes count back from it: with
    // 4 as the newest, 10003 is file 4 and 10004 is file 3.
    reg_value_set(reg_value::QuickNum, 4);
    save_slot(10001, "最後");
    save_slot(10003, "最新");  // quick file 4
    save_slot(10004, "その前");  // quick file 3
    std::vector<std::string> rows = loadsave_page_rows(1101, -1);
    ASSERT_EQ(rows.size(), 10u);
    // The Auto row and the newest quick save each get NEW here, although the slot passed as newest
    // is -1, so this page decides it by itself.
    EXPECT_EQ(rows[0], "Auto\t\t最後\t" + slot_date_read(10001) + "\tNEW");
    EXPECT_EQ(rows[1], "\t\t\t\t");
    EXPECT_EQ(rows[2], "Q 01\t\t最新\t" + slot_date_read(10003) + "\tNEW");
    EXPECT_EQ(rows[3], "Q 02\t\tその前\t" + slot_date_read(10004) + "\t");
    EXPECT_EQ(rows[9], "Q 08\t\t\t\t");
    // Without a newest quick save nothing is new there, nor is an untitled last save.
    std::remove("savedata/brivel_quick4.sav");
    ASSERT_TRUE(slot_title_write(10001, ""));
    // The ring number is still 4, so the first quick row still stands for the removed file and
    // comes out blank. The last save keeps its date and loses NEW along with its title.
    rows = loadsave_page_rows(1101, -1);
    EXPECT_EQ(rows[0], "Auto\t\t\t" + slot_date_read(10001) + "\t");
    EXPECT_EQ(rows[2], "Q 01\t\t\t\t");
}

TEST_F(save_dialogs, saving_chooses_any_row_of_the_tab_and_keeps_the_page) {
    // Tab 2 is the page at 101 + 2 * 100 = 301, and row 4 on it is slot 305. The slot is empty,
    // which does not matter for saving.
    headless_push_dialog_actions({act("tab", 1048, 2), act("select", 1010, 4), act("tick"), act("ok")});
    EXPECT_EQ(loadsave_dialog(false, 301), 305);
    const headless_dialog_record& d = headless_dialogs().back();
    EXPECT_EQ(d.name, "LOADSAVE");
    EXPECT_EQ(d.caption, "データのセーブ");
    EXPECT_EQ(final_control(1048)->rows.size(), 10u);  // no Auto / Quick page to save to
    EXPECT_EQ(final_control(1)->text, "セーブ");
    EXPECT_EQ(final_control(1052)->text, "セーブする場所を選択してください");
    // This control does not exist at all in save mode, which is different from being disabled or
    // empty.
    EXPECT_EQ(final_control(1051), nullptr);
    EXPECT_EQ(final_control(1010)->rows[0].substr(0, 4), " 21\t");
    // The base of the page that was open is stored, not the slot chosen, and it decides the first
    // page the next time.
    EXPECT_EQ(reg_value_int(reg_value::LOADSAVEDLG_NumBase), 301);
}

TEST_F(save_dialogs, loading_an_empty_slot_is_impossible_and_a_saved_one_is_chosen) {
    run_to_save_point();
    save_slot(102, "第二章∵川");
    // OK stays disabled on the empty row 0; the unattended dialog then cancels.
    headless_push_dialog_actions({act("select", 1010, 0), act("tick"), act("ok")});
    EXPECT_EQ(loadsave_dialog(true, -1), -1);
    // With OK disabled the queued ok has no effect, so the -1 above is a cancel and not a choice
    // of slot 101.
    EXPECT_FALSE(final_control(1)->enabled);
    headless_push_dialog_actions({act("select", 1010, 1), act("tick"), act("ok")});
    EXPECT_EQ(loadsave_dialog(true, -1), 102);
    EXPECT_EQ(headless_dialogs().back().caption, "データのロード");
    // The preview splits the title at its mark, as the list does, and shows the two parts in
    // separate controls with the date in a third.
    EXPECT_EQ(final_control(1057)->text, "第二章");
    EXPECT_EQ(final_control(1050)->text, "川");
    EXPECT_EQ(final_control(1049)->text, slot_date_read(102));
    // A right click cancels whatever was chosen.
    headless_push_dialog_actions({act("select", 1010, 1), act("tick"), act("rightclick")});
    EXPECT_EQ(loadsave_dialog(true, -1), -1);
}

TEST_F(save_dialogs, the_preview_shows_the_thumbnail_of_the_row_selected) {
    page* p = page_create32(40, 20, 0);
    // One colour byte per pixel gets a gradient, so a shifted or wrongly scaled picture would
    // differ. The largest value is 6 * 39 + 19 = 253, which still fits a byte.
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 40; ++x) page_row(*p, y)[4 * x + 2] = uint8_t(6 * x + y);
    ASSERT_TRUE(thumbnail_grab(4, 2, p->id));
    // A copy is kept for the comparison, because the second grab below replaces the current
    // thumbnail.
    std::vector<uint8_t> grabbed = save_thumbnail();
    run_to_save_point();
    save_slot(104, "絵");
    // A grab of size 0 by 0 leaves no thumbnail, so slot 105 is saved without a picture while slot
    // 104 has one.
    ASSERT_TRUE(thumbnail_grab(0, 0, p->id));
    save_slot(105, "絵なし");
    headless_push_dialog_actions({act("select", 1010, 3), act("tick"), act("cancel")});
    loadsave_dialog(true, -1);
    const os_dialog_picture& shown = headless_dialogs().back().final_picture;
    EXPECT_EQ(shown.x, 10);
    EXPECT_EQ(shown.y, 202);
    EXPECT_EQ(shown.width, 4);
    EXPECT_EQ(shown.height, 2);
    // The pixels shown come back out of the file of slot 104, since the thumbnail in memory has
    // been emptied by then.
    EXPECT_EQ(shown.pixels, grabbed);
    // Another row drops it; a file without a thumbnail shows none.
    headless_push_dialog_actions({act("select", 1010, 3), act("tick"), act("select", 1010, 4), act("tick"), act("ok")});
    // Row 3 is selected first so that there is a picture to lose; without that step the empty
    // preview would prove nothing.
    EXPECT_EQ(loadsave_dialog(true, -1), 105);
    EXPECT_TRUE(headless_dialogs().back().final_picture.pixels.empty());
    page_free(p, 1);
}

TEST_F(save_dialogs, a_stored_auto_quick_base_opens_that_page_to_load_and_page_one_to_save) {
    run_to_save_point();
    save_slot(10001, "最後");
    // The first argument of the dialog chooses load or save, and with -1 as the second the page
    // comes from this stored base.
    reg_value_set(reg_value::LOADSAVEDLG_NumBase, 1101);
    // The gap row names no slot, even while saving is asked for.
    headless_push_dialog_actions({act("select", 1010, 1), act("tick"), act("ok")});
    EXPECT_EQ(loadsave_dialog(true, -1), -1);
    // Tabs count from 0, so the page at 1101 is tab (1101 - 101) / 100 = 10, the eleventh and
    // last.
    EXPECT_EQ(final_control(1048)->value, 10);
    EXPECT_EQ(final_control(1048)->rows.back(), "Auto / Quick");
    // The base is stored again before each dialog, since a dialog writes its own page back when it
    // ends.
    reg_value_set(reg_value::LOADSAVEDLG_NumBase, 1101);
    headless_push_dialog_actions({act("select", 1010, 0), act("tick"), act("ok")});
    EXPECT_EQ(loadsave_dialog(true, -1), 10001);
    reg_value_set(reg_value::LOADSAVEDLG_NumBase, 1101);
    headless_push_dialog_actions({act("select", 1010, 0), act("tick"), act("ok")});
    EXPECT_EQ(loadsave_dialog(false, -1), 101);
    EXPECT_EQ(final_control(1048)->value, 0);
    // Saving has no page at 1101, so it opened page 1, and that base has now replaced the stored
    // one.
    EXPECT_EQ(reg_value_int(reg_value::LOADSAVEDLG_NumBase), 101);
}

// Characters that a file name cannot hold are replaced by full-width ones, and a title is cut off
// where its hidden part begins. An empty title is allowed and leaves a name made of the date
// alone.
TEST_F(save_dialogs, a_suggested_name_is_one_file_name_with_the_date_cut_whole) {
    struct name_case {
        std::string title, head;
    } cases[] = {
        {"第1話/前編: 旅立ち", "第1話／前編： 旅立ち"},
        {"表題㊥隠す部分", "表題"},
        {"", ""},
        {"a|b<c>d?e*f;g,h'i\\j", "a｜b＜c＞d？e＊f；g，h”i￥j"},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.title);
        std::string name = save_name_default(c.title);
        EXPECT_EQ(name.substr(0, c.head.size()), c.head);
        EXPECT_EQ(name.substr(c.head.size()), "（26年01月01日 00時00分）.sav");
    }
    // A long title of slashes grows as it is made full-width; it is cut at a character boundary
    // before the date, which stays whole.
    std::string name = save_name_default(std::string(300, '/'));
    // Each slash turns into a two-byte character, so 300 of them would take 600 bytes against a
    // limit of 259 for the whole name.
    EXPECT_LE(name.size(), 259u);
    // The last eight bytes are two characters of two bytes each and the four of the extension.
    // Finding them intact shows that the title was shortened and not the date.
    EXPECT_EQ(name.substr(name.size() - 8), "分）.sav");
    std::string head = name.substr(0, name.find("（"));
    EXPECT_EQ(head.size() % 2, 0u);
    // Half as many slashes as the head has bytes must give exactly the head, which shows that it
    // consists of whole characters and does not end in half of one.
    EXPECT_EQ(save_name_sanitize(std::string(head.size() / 2, '/')), head);
}

TEST_F(save_dialogs, save_as_writes_the_chosen_file_and_the_next_dialog_opens_in_its_folder) {
    run_to_save_point();
    ASSERT_TRUE(os_make_folder("savedata") || os_is_folder("savedata"));
    ASSERT_TRUE(os_make_folder("savedata/other"));
    // The first dialog opens in the save folder and suggests a name of the title.
    headless_push_dialog_actions({act("ok")});
    // A finished save answers -1 and a cancelled or failed one 0, the same as load_by_name further
    // down.
    EXPECT_EQ(save_as(), -1);
    EXPECT_EQ(save_name_folder(), os_current_folder() + "\\savedata");
    EXPECT_TRUE(os_is_file("savedata/" + save_name_default("chapter 1")));
    // A name with a folder in it is taken relative to the folder the dialog opened in, and the
    // extension is added because none was typed.
    headless_push_dialog_actions({act("text", 0, 0, "other\\first"), act("ok")});
    EXPECT_EQ(save_as(), -1);
    EXPECT_TRUE(os_is_file("savedata/other/first.sav"));
    // The next one opens where the last file was chosen.
    headless_push_dialog_actions({act("text", 0, 0, "second"), act("ok")});
    EXPECT_EQ(save_as(), -1);
    // The bare name ended up in savedata/other, so the folder was remembered from the file chosen
    // before.
    EXPECT_TRUE(os_is_file("savedata/other/second.sav"));
    EXPECT_EQ(headless_dialogs().back().caption, "データに名前を指定してセーブ");
    EXPECT_EQ(save_state.load_pending, 0);
    // Cancelled, or refused for its long name: nothing is written.
    headless_push_dialog_actions({act("cancel")});
    EXPECT_EQ(save_as(), 0);
    headless_push_dialog_actions({act("text", 0, 0, std::string(200, 'n')), act("ok")});
    EXPECT_EQ(save_as(), 0);
    // There is exactly one message, the one for the long name; the cancelled dialog before it was
    // silent.
    EXPECT_EQ(box_texts(), std::vector<std::string>{"ファイル名が長すぎます"});
}

TEST_F(save_dialogs, a_failed_save_as_is_reported_as_not_written_and_keeps_the_old_file) {
    run_to_save_point();
    ASSERT_TRUE(os_make_folder("savedata"));
    // Three known bytes stand for the older file. They are not a valid save, which is enough,
    // since the test asks only whether they survive.
    write_file("savedata/kept.sav", {1, 2, 3});
    for (int stage : {1, 2, 3}) {
        SCOPED_TRACE(stage);
        // The failure applies to the next replacement alone, so it is set anew on every round,
        // together with the answer and the dialog actions.
        headless_fail_next_replace(stage);
        // The save form asks before writing over the file.
        headless_push_answers({os_box_answer::yes});
        headless_push_dialog_actions({act("text", 0, 0, "kept"), act("ok")});
        EXPECT_EQ(save_as(), 0);
        EXPECT_EQ(file_bytes("savedata/kept.sav"), (std::vector<uint8_t>{1, 2, 3}));
    }
    EXPECT_EQ(box_texts().back(), "ファイルの書き込みでエラーが発生しました");
}

TEST_F(save_dialogs, a_load_by_name_stages_a_save_file_and_ignores_any_other) {
    run_to_save_point();
    ASSERT_TRUE(os_make_folder("savedata"));
    // The file exists and can be read but holds no save. It is ignored without a message, and the
    // stop code shows that the run goes on.
    write_file("savedata/other.sav", std::vector<uint8_t>(100, 'x'));
    headless_push_dialog_actions({act("text", 0, 0, "other"), act("ok")});
    EXPECT_EQ(load_by_name(), 0);
    EXPECT_TRUE(box_texts().empty());
    EXPECT_NE(stop_code, stop_load);
    EXPECT_FALSE(save_load_staged());
    headless_push_dialog_actions({act("text", 0, 0, "missing"), act("ok")});
    EXPECT_EQ(load_by_name(), 0);
    headless_push_answers({os_box_answer::yes});
    headless_push_dialog_actions({act("text", 0, 0, "mine"), act("ok")});
    ASSERT_EQ(save_as(), -1);
    // The extension is typed this time and is not added twice: the dialog finds the file that was
    // saved as plain "mine".
    headless_push_dialog_actions({act("text", 0, 0, "mine.sav"), act("ok")});
    EXPECT_EQ(load_by_name(), -1);
    EXPECT_EQ(headless_dialogs().back().caption, "データの名前を指定してロード");
    EXPECT_EQ(stop_code, stop_load);
    // The load is prepared and marked as pending. The stop code makes the script machine leave its
    // run, and nothing has been restored yet at this point.
    EXPECT_EQ(save_state.load_pending, 1);
    EXPECT_TRUE(save_load_staged());
}

}  // namespace

// The main window handler: function keys with the EDA mapping, menu commands, the Alt keys and a
// hidden bar, the close box, drops, the compiler's replies, the help file and the bar's checks.
#include "shell/window/main_window_handler.h"

#include "core/vm/skip_state.h"
#include "platform/os_drop.h"
#include "platform/os_keys.h"
#include "tests/shell/window/window_fixture.h"

namespace {

// Feeds messages to the window handler as the platform would deliver them and checks what comes
// out: a pending system request, a stored value, the state of the menu bar, a queued message or a
// box recorded by the headless platform. The handler's state outlives a case, so a test that walks
// a table calls reset() for each one, then start() with that case's settings, and then sends the
// key or command. Whatever reset() clears, such as the save switches and the hooks, has to be set
// again after it.
class window_handler : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        // This must follow the base SetUp(), whose reset() empties save_state.
        save_offered(true);
    }
    // The messages queued for the window, taken.
    static std::vector<os_message> queued() {
        std::vector<os_message> out;
        os_message m;
        while (os_peek_message(&m))
            if (m.id != OS_MSG_PAINT) out.push_back(m);
        return out;
    }
    // Takes the whole queue, not just the quit message, so the next call reports only a quit that
    // was posted since this one.
    static bool quit_queued() {
        for (const os_message& m : queued())
            if (m.id == OS_MSG_QUIT) return true;
        return false;
    }
};

// A request of 0 means that nothing was asked. EDAMENU moves requests to other keys: 3 goes from
// F2 to F4, 1 from F3 to F5, 98 from F12 to F1, and the NOCONFIG request 99 from F9 to F3.
TEST_F(window_handler, function_keys_ask_for_their_requests_with_the_eda_keys_moved) {
    struct key_case {
        const char* settings;
        uint32_t vk;
        int32_t request;
    };
    const key_case cases[] = {
        {"", OS_VK_F2, 3},
        {"", OS_VK_F3, 1},
        {"", OS_VK_F4, 0},  // full screen is the geometry's
        {"", OS_VK_F9, 0},  // only with NOCONFIG
        {"NOCONFIG\t1\n", OS_VK_F9, 99},
        {"NOCONFIG\t1\nFNDISABLE\t1\n", OS_VK_F9, 0},
        {"", OS_VK_F11, 91},  // a packaged run
        {"", OS_VK_F12, 98},
        {"", OS_VK_F1, 0},  // no help file
        {"EDAMENU\t1\n", OS_VK_F4, 3},
        {"EDAMENU\t1\n", OS_VK_F2, 0},
        {"EDAMENU\t1\n", OS_VK_F5, 1},
        {"EDAMENU\t1\n", OS_VK_F1, 98},
        {"EDAMENU\t1\n", OS_VK_F12, 0},
        {"EDAMENU\t1\n", OS_VK_F9, 97},
        {"EDAMENU\t1\n", OS_VK_F3, 0},
        {"EDAMENU\t1\nNOCONFIG\t1\n", OS_VK_F3, 99},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + " key " + std::to_string(c.vk));
        reset();
        save_offered(true);
        start(c.settings);
        key(c.vk);
        EXPECT_EQ(take_pending(), c.request);
    }
}

// Saving is withdrawn after start(), so the key has to be judged by the save switches as they
// stand when it arrives.
TEST_F(window_handler, f2_asks_to_save_only_while_a_save_is_possible) {
    start("");
    save_offered(false);
    key(OS_VK_F2);
    EXPECT_EQ(take_pending(), 0);
}

TEST_F(window_handler, skip_keys_and_commands_set_their_skip_mode_unless_disabled) {
    struct skip_case {
        const char* settings;
        bool by_key;
        uint32_t code;  // a key or a command
        int32_t skip_state_record::*flag;
        int32_t expected;
    };
    const skip_case cases[] = {
        {"", true, OS_VK_F8, &skip_state_record::force_skip, 1},
        {"", true, OS_VK_F7, &skip_state_record::read_skip, 1},
        {"", true, OS_VK_F6, &skip_state_record::unread_skip, 1},
        {"FNDISABLE\t1\n", true, OS_VK_F8, &skip_state_record::force_skip, 0},
        {"", false, 40008, &skip_state_record::force_skip, 1},
        {"", false, 40013, &skip_state_record::read_skip, 1},
        {"", false, 40014, &skip_state_record::unread_skip, 1},
    };
    for (const skip_case& c : cases) {
        SCOPED_TRACE(c.code);
        reset();
        // The first case leaves force_skip at 1. Without this clearing, the FNDISABLE case, which
        // expects 0 in the same field, would read that old value.
        skip_state_clear_all();
        start(c.settings);
        if (c.by_key)
            key(c.code);
        else
            command(c.code);
        EXPECT_EQ(skip_state.*c.flag, c.expected);
    }
}

// The save switches are off after reset(), yet 40009 still asks for 3: unlike F2, the command does
// not test them. For the menu, the guard is the greyed item, which is set when the bar gets
// OS_MSG_INITMENU.
TEST_F(window_handler, menu_commands_ask_for_their_requests) {
    struct command_case {
        const char* settings;
        uint32_t id;
        int32_t request;
    };
    const command_case cases[] = {
        {"", 40009, 3},      {"", 40010, 1},  {"", 40011, 4},  {"", 40012, 2},
        {"", 40045, 6},      {"", 40046, 5},  {"", 40047, 97}, {"", 40048, 96},
        {"", 40042, 98},     {"", 40030, 0},  {"NOCONFIG\t1\n", 40030, 99},
        {"", 40049, 94},     {"", 40016, 0},  {"", 40060, 0},
    };
    for (const command_case& c : cases) {
        SCOPED_TRACE(c.id);
        reset();
        start(c.settings);
        command(c.id);
        EXPECT_EQ(take_pending(), c.request);
    }
}

TEST_F(window_handler, load_by_menu_waits_while_a_load_is_handled_but_f3_does_not) {
    start("");
    key(OS_VK_F3);
    system_request_dispatch();
    ASSERT_EQ(system_request_current(), 1);
    command(40010);
    // The code is read without take_pending(), which would clear the request state in the middle
    // of the test.
    EXPECT_EQ(system_request_pending_code(), 0);
    key(OS_VK_F3);
    EXPECT_EQ(system_request_pending_code(), 1);
}

// The registry starts empty, which counts as off, so the first command stores 1 and the second 0.
// The check follows at once, without an OS_MSG_INITMENU in between.
TEST_F(window_handler, wide_mode_flips_the_stored_value_and_its_check) {
    start("WIDEMODEMENU\t1\n");
    command(40049);
    EXPECT_EQ(reg_value_int(reg_value::WideMode), 1);
    EXPECT_TRUE(os_menu_find(main_menu(), 40049)->checked);
    command(40049);
    EXPECT_EQ(reg_value_int(reg_value::WideMode), 0);
    EXPECT_FALSE(os_menu_find(main_menu(), 40049)->checked);
}

TEST_F(window_handler, settings_commands_keep_their_choice) {
    start("TOLUMENU\t1\n");
    command(40021);
    command(40026);
    command(40052);
    EXPECT_EQ(nanido_value(), 3);
    EXPECT_EQ(game_speed_value(), 3);
    EXPECT_EQ(movie_play_method(), 1);
    send(OS_MSG_INITMENU);
    EXPECT_TRUE(os_menu_find(main_menu(), 40021)->checked);
    EXPECT_FALSE(os_menu_find(main_menu(), 40019)->checked);
    EXPECT_TRUE(os_menu_find(main_menu(), 40026)->checked);
    EXPECT_TRUE(os_menu_find(main_menu(), 40052)->checked);
    EXPECT_FALSE(os_menu_find(main_menu(), 40053)->checked);
}

TEST_F(window_handler, quit_command_closes_and_page_up_goes_to_our_own_queue) {
    os_window w = start("");
    // Drops whatever opening the window queued, so that got[0] is the first message the commands
    // posted.
    queued();
    command(40001);
    command(40015);
    std::vector<os_message> got = queued();
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[0].id, OS_MSG_CLOSE);
    EXPECT_EQ(got[0].window, w);
    EXPECT_EQ(got[1].id, OS_MSG_KEYDOWN);
    EXPECT_EQ(got[1].wparam, uintptr_t(OS_VK_PRIOR));
    EXPECT_EQ(got[2].id, OS_MSG_KEYUP);
    EXPECT_EQ(main_window_proc(w, OS_MSG_COMMAND, 40001, 0), 1);
}

// Alt with a function key arrives as OS_MSG_SYSKEYDOWN, so key() cannot be used here. The same F2
// that asks for 3 as a plain key asks for 4 this way.
TEST_F(window_handler, alt_f2_and_alt_f3_ask_by_name_unless_the_menu_has_no_such_items) {
    struct alt_case {
        const char* settings;
        uint32_t vk;
        int32_t request;
    };
    const alt_case cases[] = {
        {"", OS_VK_F2, 4},          {"", OS_VK_F3, 2},           {"NOSAVEAS\t1\n", OS_VK_F2, 0},
        {"EDAMENU\t1\n", OS_VK_F3, 0}, {"TOLUMENU\t1\n", OS_VK_F2, 0}, {"QRNMENU\t1\n", OS_VK_F3, 0},
    };
    for (const alt_case& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + std::to_string(c.vk));
        reset();
        start(c.settings);
        send(OS_MSG_SYSKEYDOWN, c.vk);
        EXPECT_EQ(take_pending(), c.request);
    }
}

TEST_F(window_handler, alt_or_f10_lays_a_hidden_bar_over_the_window_until_it_closes) {
    os_window w = start("KOSTANEMENU\t1\n");
    EXPECT_EQ(os_window_menu(w), 0u);
    // The second round also shows that closing the bar left it able to open again.
    for (uint32_t vk : {uint32_t(OS_VK_MENU), uint32_t(OS_VK_F10)}) {
        SCOPED_TRACE(vk);
        EXPECT_EQ(main_window_proc(w, OS_MSG_SYSKEYDOWN, vk, 0), 0);
        EXPECT_EQ(os_window_menu(w), main_menu());
        EXPECT_TRUE(os_window_menu_popup_bar_is_open(w));
        send(OS_MSG_MENUSELECT, uintptr_t(0x1234) << 16, 5);  // an item lit: still open
        EXPECT_EQ(os_window_menu(w), main_menu());
        // A high word of 0xFFFF together with a zero lparam says that the menu has closed; the
        // message before it has neither, so the bar stays. The cast comes before the shift because
        // 0xFFFF shifted by 16 as an int would turn negative and be sign extended in a 64-bit
        // wparam.
        send(OS_MSG_MENUSELECT, uintptr_t(0xFFFF) << 16, 0);
        EXPECT_EQ(os_window_menu(w), 0u);
        EXPECT_FALSE(os_window_menu_popup_bar_is_open(w));
    }
}

TEST_F(window_handler, with_disable_menu_popup_alt_shows_nothing) {
    os_window w = start("KOSTANEMENU\t1\n");
    reg_value_set(reg_value::DisableMenuPopup, 1);
    // The result is -1 here, against 0 when the same key opens the bar.
    EXPECT_EQ(main_window_proc(w, OS_MSG_SYSKEYDOWN, OS_VK_MENU, 0), -1);
    EXPECT_EQ(os_window_menu(w), 0u);
    EXPECT_FALSE(os_window_menu_popup_bar_is_open(w));
}

TEST_F(window_handler, the_close_box_asks_and_no_keeps_the_crash_flag_set) {
    int stored = 0;
    static int* stored_count = &stored;
    system_builtin_hooks.exit_store_settings = [] { ++*stored_count; };
    os_window w = start("");
    reg_value_set(reg_value::WinStat, 1);
    // The answers are used up in order, one for each box: no for the first close, yes for the
    // second.
    headless_push_answers({os_box_answer::no, os_box_answer::yes});
    EXPECT_EQ(main_window_proc(w, OS_MSG_CLOSE, 0, 0), 1);
    ASSERT_EQ(headless_boxes().size(), 1u);
    EXPECT_EQ(headless_boxes()[0].text, "終了してよろしいですか？");
    EXPECT_EQ(headless_boxes()[0].buttons, os_box_buttons::yesno);
    // After a no the game runs on, so the flag has to stay at 1, while WinStat, set to 1 above,
    // goes back to 0.
    EXPECT_EQ(reg_value_int(reg_value::AbnormalTerminateFlg), 1);
    EXPECT_EQ(reg_value_int(reg_value::WinStat), 0);
    EXPECT_FALSE(quit_queued());
    EXPECT_TRUE(os_window_exists(w));

    main_window_proc(w, OS_MSG_CLOSE, 0, 0);
    EXPECT_EQ(stored, 1);
    EXPECT_TRUE(quit_queued());
    // The question is not asked again once answered yes.
    main_window_proc(w, OS_MSG_CLOSE, 0, 0);
    // Two boxes for three closes: the list keeps the earlier boxes, and the third close added
    // none.
    EXPECT_EQ(headless_boxes().size(), 2u);
}

TEST_F(window_handler, an_exit_signals_close_ends_without_a_question) {
    os_window w = start("");
    main_window_proc(w, OS_MSG_CLOSE, 0, OS_CLOSE_BY_SIGNAL);
    EXPECT_TRUE(headless_boxes().empty());
    EXPECT_TRUE(quit_queued());
}

TEST_F(window_handler, with_guiexitdlg_the_close_box_asks_the_script) {
    start("GUIEXITDLG\t1\n");
    input_state.script_input_disabled = 1;  // a close is taken even then
    send(OS_MSG_CLOSE);
    EXPECT_TRUE(headless_boxes().empty());
    // The request takes the place of the box, and the script behind it decides whether to quit.
    EXPECT_EQ(take_pending(), 95);
}

TEST_F(window_handler, a_dropped_script_is_compiled_and_other_files_are_ignored) {
    static std::vector<std::string> compiled;
    compiled.clear();
    window_hooks.compile_dropped = [](const std::string& path) { compiled.push_back(path); };
    start("");
    // The path waits on the platform's side; the message only tells the handler to fetch it.
    auto drop = [](std::string path) {
        os_drop_push({path});
        send(OS_MSG_DROPFILES);
    };
    drop("/games/a/START.BVS");  // not taken yet: the drop switch is off
    EXPECT_TRUE(compiled.empty());
    drop_accept_files(true);
    drop("/games/a/START.BVS");
    EXPECT_EQ(dropped_path, "/games/a/START.BVS");
    EXPECT_EQ(dropped_script_folder(), "/games/a");
    drop("/games/a/logo.png");
    // A file of another kind does more than start no compile: it also clears the path kept from
    // the last accepted drop.
    EXPECT_EQ(dropped_path, "");
    // A path longer than the handler keeps is refused whole, never cut to something else.
    drop("/games/" + std::string(260, 'a') + ".bvs");
    // The path has 7 + 260 + 4 = 271 characters. The list checked at the end confirms that no
    // compile was started for it.
    EXPECT_EQ(dropped_path, "");
    drop("/games/b/notes.txt");
    EXPECT_EQ(compiled, (std::vector<std::string>{"/games/a/START.BVS", "/games/b/notes.txt"}));
}

TEST_F(window_handler, only_our_own_compiler_and_debugger_calls_are_taken) {
    drop_accept_files(true);
    drop_accept_flag = 2;
    os_window w = start("");
    os_drop_push({"/games/a/start.bvs"});
    send(OS_MSG_DROPFILES);
    // The same numbers posted by anyone change nothing.
    main_window_proc(w, 0x9002, 0, 0);
    main_window_proc(w, 0x9003, 0, 0);
    main_window_proc(w, 0xA00B, 0, 0);
    EXPECT_EQ(compiler_reply_flag, 0);
    EXPECT_EQ(dropped_path, "/games/a/start.bvs");
    // This check also empties the queue, so the quit found at the end can only come from
    // debugger_quit().
    EXPECT_FALSE(quit_queued());
    EXPECT_EQ(main_thread()->state, thread_running);

    // A good reply ends the main thread because drop_accept_flag is 2; a failed one, below, clears
    // the dropped path.
    compiler_reply(true);  // the drop mode 2: the run starts over
    EXPECT_EQ(compiler_reply_flag, 1);
    EXPECT_EQ(main_thread()->state, thread_end_requested);
    compiler_reply(false);
    EXPECT_EQ(dropped_path, "");
    debugger_quit();
    EXPECT_TRUE(quit_queued());
}

TEST_F(window_handler, the_help_file_opens_only_as_a_link_or_a_file_inside_the_game) {
    struct help_case {
        const char* file;
        bool opened;
    };
    const help_case cases[] = {
        {"https://example.com/help", true}, {"http://example.com/help", true}, {"manual.html", true},
        {"missing.html", false},            {"../manual.html", false},        {"/etc/hostname", false},
        {"ftp://example.com/help", false},  {"none", false},                  {"NONE", false},
    };
    temp_folder here;
    here.write("manual.html", "<p>help</p>");
    // Relative names are looked up from the current folder, so manual.html is found in this one.
    scoped_current_folder in_game(here.path());
    for (const help_case& c : cases) {
        SCOPED_TRACE(c.file);
        reset();
        // The list of opened files grows from case to case. Without this, the entry from the first
        // link would still be counted for missing.html, which expects none.
        headless_reset();
        start(std::string("HELP_FILE\t") + c.file + "\n");
        key(OS_VK_F1);
        EXPECT_EQ(headless_opened().size(), c.opened ? 1u : 0u);
    }
}

TEST_F(window_handler, the_bar_follows_the_screen_the_save_switch_and_the_choices) {
    static bool full = false;
    system_builtin_hooks.fullscreen_active = [] { return full; };
    save_offered(false);
    start("QRNMENU\t1\n");
    // Returns a copy of the item as it is at the call, so each check looks it up anew.
    auto item = [](uint32_t id) { return *os_menu_find(main_menu(), id); };
    send(OS_MSG_INITMENU);
    EXPECT_TRUE(item(40009).greyed);
    EXPECT_TRUE(item(40045).greyed);
    EXPECT_TRUE(item(40047).greyed);
    EXPECT_TRUE(item(40048).greyed);
    full = true;
    save_offered(true);
    skip_state.prev_choice_available = 1;
    // The changes above reach the bar only with this message, which the platform sends before a
    // menu is shown.
    send(OS_MSG_INITMENU);
    EXPECT_FALSE(item(40009).greyed);
    EXPECT_FALSE(item(40047).greyed);
    EXPECT_TRUE(item(40048).greyed);
    // While scripts disabled input, nothing can be saved.
    input_state.script_input_disabled = 1;
    send(OS_MSG_INITMENU);
    EXPECT_TRUE(item(40009).greyed);
    // The screen items of the plain menu: full screen or the window checked.
    reset();
    save_offered(true);
    // reset() removed the hook along with the disabled input, so it is installed again. The
    // variable full is still true from the first half, hence the check on 40002.
    system_builtin_hooks.fullscreen_active = [] { return full; };
    start("");
    send(OS_MSG_INITMENU);
    EXPECT_TRUE(item(40002).checked);
    EXPECT_FALSE(item(40003).checked);
    full = false;
    send(OS_MSG_INITMENU);
    EXPECT_FALSE(item(40002).checked);
    EXPECT_TRUE(item(40003).checked);
}

TEST_F(window_handler, clipboard_changes_are_counted) {
    start("");
    // Only the difference is tested, so the count may start at any value.
    int32_t before = clipboard_change_count;
    send(OS_MSG_CLIPBOARDUPDATE);
    send(OS_MSG_CLIPBOARDUPDATE);
    EXPECT_EQ(clipboard_change_count, before + 2);
}

}  // namespace

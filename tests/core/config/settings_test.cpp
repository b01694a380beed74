/*
 * Checks the settings as the program sees them: loaded from files or archives, followed through
 * chains, and read by getters. A getter looks its key up once, clamps or derives the value and
 * keeps it, so a test has to clear the settings before new text counts. Some getters also trim the
 * main menu on that first read by deleting, greying or checking commands. The fixture therefore
 * supplies a hidden main window with a menu, and its load() resets the list and the caches
 * together.
 */
#include "core/config/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "core/config/registry.h"
#include "core/diag/main_window.h"
#include "core/files/vfs.h"
#include "platform/headless/headless_control.h"
#include "platform/os_store.h"
#include "tests/support/temp_folder.h"
#include "tools/archive_writer.h"

namespace {

// Every main-menu command that a setting can trim.
constexpr uint32_t trimmed_ids[] = {40007, 40008, 40009, 40010, 40011, 40012, 40013, 40014,
                                    40028, 40030, 40035, 40038, 40039, 40042, 40047, 40049};

intptr_t plain_proc(os_window w, uint32_t id, uintptr_t wp, intptr_t lp) { return os_default_window_proc(w, id, wp, lp); }

// A game folder (the data sources' base folder) and a main window with a menu holding every
// trimmed command in two popups.
class settings : public testing::Test {
protected:
    // Settings, registry options, data sources and the main window are shared by the whole
    // process, so they are cleared before the window is made and registered.
    settings() : here(root.path()) {
        vfs_clear();
        env_clear();
        registry_clear();
        vfs_set_base_folder(root.path());
        window = os_window_create("test", {0, 0, 640, 480}, OS_WINDOW_HIDDEN, plain_proc);
        main_window_set(window);
        menu = os_menu_create();
        os_menu first = os_menu_create(), second = os_menu_create();
        // The commands go into two popups, so the getters must find them by number below the top
        // level of the menu.
        for (uint32_t id : trimmed_ids) os_menu_append_command(id < 40028 ? first : second, id, "item");
        os_menu_append_popup(menu, "file", first);
        os_menu_append_popup(menu, "option", second);
        os_window_set_menu(window, menu);
    }
    ~settings() override {
        // The registration goes first, so nothing can reach the window through it while window and
        // menu are being destroyed.
        main_window_set(0);
        os_window_destroy(window);
        os_menu_destroy(menu);
        vfs_clear();
        env_clear();
        registry_clear();
    }

    // Clears before loading, since an earlier definition of a key would win over the new one and
    // cached getters would not look again. The registry options are left alone; a test that needs
    // them fresh clears them itself.
    void load(std::string_view text) {
        root.write("brivel.env", text);
        env_clear();
        env_load("brivel.env");
    }

    // Each trimmed command: '-' deleted, 'g' greyed, 'c' checked, '.' as built.
    std::string menu_state() const {
        // One character for each command in the order of trimmed_ids, so a comparison also catches
        // a change to a command that should have been left alone. Grey is tested before checked
        // and hides it.
        std::string s;
        for (uint32_t id : trimmed_ids) {
            std::optional<os_menu_item> item = os_menu_find(menu, id);
            s += !item ? '-' : item->greyed ? 'g' : item->checked ? 'c' : '.';
        }
        return s;
    }
    // Builds the expected string in the same order as menu_state(). Commands not named in changes
    // must look as they were built.
    static std::string state_with(std::map<uint32_t, char> changes) {
        std::string s;
        for (uint32_t id : trimmed_ids) s += changes.count(id) ? changes[id] : '.';
        return s;
    }

    template <typename F>
    int exit_code_of(F f) {
        // In the headless platform, ending the program throws headless_exit, which lets the test
        // go on and look at the code. If f returns normally, that is a failure in itself, and the
        // 0 only satisfies the return type.
        try {
            f();
        } catch (const headless_exit& e) {
            return e.code;
        }
        ADD_FAILURE() << "the program did not end";
        return 0;
    }

    temp_folder root;
    scoped_current_folder here;
    os_window window = 0;
    os_menu menu = 0;
};

std::vector<uint8_t> bytes_of(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

}  // namespace

TEST(settings_name, string_resource_1_or_the_default) {
    EXPECT_EQ(settings_file_name(), "brivel.env");
    // An empty name, or one that starts with a blank, falls back to the default; " game.env" is
    // not trimmed to the name inside it.
    EXPECT_EQ(settings_file_name_from(" "), "brivel.env");
    EXPECT_EQ(settings_file_name_from(" game.env"), "brivel.env");
    EXPECT_EQ(settings_file_name_from(""), "brivel.env");
    EXPECT_EQ(settings_file_name_from("game.env"), "game.env");
}

TEST_F(settings, the_first_definition_wins_and_keys_are_case_sensitive) {
    load("titlebar lower\nTITLEBAR x\nTITLEBAR y\n");
    EXPECT_EQ(env_titlebar(), "x");
    EXPECT_EQ(*env_find("titlebar"), "lower");
    EXPECT_EQ(env_find("Titlebar"), nullptr);
    EXPECT_EQ(env_get_int("MISSING", -3), -3);
    // The size includes a terminator: 1 leaves no room for text, and 3 cuts the default to "de". A
    // value that was found is cut in the same way and not replaced by the default.
    EXPECT_EQ(env_get_string("TITLEBAR", 1, "d"), "");
    EXPECT_EQ(env_get_string("MISSING", 3, "default"), "de");
}

TEST_F(settings, a_chain_skips_the_rest_and_adds_only_new_keys) {
    // Each file is left at its chain line, so STARTUP in the main file and APPNAME in this one are
    // never read. TITLEBAR is read twice, but the main file came first and its value stays.
    root.write("other.env", "TITLEBAR from other\nSTARTUP first\n#chain third.env\nAPPNAME never\n");
    root.write("third.env", "CACHEFOLDER cache3\n");
    load("TITLEBAR main\n#chain other.env\nSTARTUP never\n");
    EXPECT_EQ(env_titlebar(), "main");
    EXPECT_EQ(env_startup(), "first");
    EXPECT_EQ(env_cachefolder(), "cache3");
    EXPECT_EQ(env_appname(), "ＢＲＩＶＥＬ　スクリプトエンジン");
}

TEST_F(settings, a_chain_to_itself_ends_at_the_line_limit) {
    // Each round uses up two lines of the shared limit, so the loop ends by itself after 400
    // lines, and without an error box. A limit counted per file would never stop it.
    load("A 1\n#chain brivel.env\n");
    EXPECT_EQ(env_get_int("A", 0), 1);
    EXPECT_TRUE(headless_boxes().empty());

    std::string lines;
    for (int i = 0; i < 500; ++i) lines += "K" + std::to_string(i) + " v\n";
    load(lines);
    // K399 is the 400th line and the last one to be stored.
    EXPECT_TRUE(env_find("K399"));
    EXPECT_FALSE(env_find("K400"));
}

TEST_F(settings, a_missing_file_asks_and_cancel_ends_the_program) {
    // The first file is fine; only the chained one is missing. The box has to name that one, so
    // the error must come from following the chain.
    root.write("brivel.env", "TITLEBAR x\n#chain missing.env\n");
    EXPECT_EQ(exit_code_of([] { env_load("brivel.env"); }), -1);
    ASSERT_EQ(headless_boxes().size(), 1u);
    EXPECT_EQ(headless_boxes()[0].text, "Ffopen : ファイル[missing.env]の読み込みで失敗しました");
}

TEST_F(settings, a_file_in_an_archive_is_read_within_its_member) {
    // Without a base folder the file has to come from the archive set.
    vfs_set_base_folder("");
    // No final line feed: a reader running past the member would join the next member's bytes.
    std::vector<archive_member> members = {{"brivel.env", bytes_of("TITLEBAR packed")},
                                           {"a.env", bytes_of("X\nSTARTUP leaked\n")},
                                           {"b.env", bytes_of("Y\nSTARTUP leaked\n")},
                                           {"c.env", bytes_of("Z\nSTARTUP leaked\n")}};
    // If the member's end were missed, the title would become "packedX" or similar and STARTUP
    // would read "leaked". Each of the three neighbours starts this way, so it does not matter
    // which one follows.
    root.write("data.arc", archive_write(2, members));
    ASSERT_EQ(add_source_set("data", false), 1);
    env_load("brivel.env");
    EXPECT_EQ(env_titlebar(), "packed");
    EXPECT_EQ(env_startup(), "start");
}

TEST_F(settings, getters_cache_their_first_read) {
    load("TITLEBAR first\nMAX_FPS 30\nCLIENT_WIDTH 800\nCLIENT_HEIGHT 600\n");
    EXPECT_EQ(env_titlebar(), "first");
    EXPECT_EQ(env_max_fps(), 30);
    EXPECT_EQ(env_client_width(), 800);
    root.write("brivel.env", "TITLEBAR second\nMAX_FPS 20\nCLIENT_WIDTH 1024\n");
    env_load("brivel.env");  // the list changes, the caches stay
    EXPECT_EQ(env_titlebar(), "first");
    EXPECT_EQ(env_max_fps(), 30);
    EXPECT_EQ(env_client_width(), 800);

    // A size set here overrides the file for both getters. Passing 0 drops the override and the
    // cache together, so the next read sees the second file: 1024 from its text, and 480 as the
    // default because it has no CLIENT_HEIGHT.
    client_size_set(320, 240);
    EXPECT_EQ(env_client_width(), 320);
    EXPECT_EQ(env_client_height(), 240);
    client_size_set(0, 0);  // back to the file (now the second one)
    EXPECT_EQ(env_client_width(), 1024);
    EXPECT_EQ(env_client_height(), 480);
}

TEST_F(settings, defaults_of_every_key) {
    load("");
    // Walks the whole table, so a new key is covered without a change here. The default goes
    // through the same clamp as a value from a file. DEFAULTISWIDE is skipped because its default
    // depends on the client size.
    for (int k = 0; k < env_key_count; ++k) {
        const env_spec& spec = env_specs[k];
        SCOPED_TRACE(spec.key);
        if (spec.kind == env_kind::text) {
            EXPECT_EQ(env_text(env_key(k)), spec.text_default);
        } else if (env_key(k) != env_key::k_defaultiswide) {
            EXPECT_EQ(env_int(env_key(k)), std::clamp(spec.int_default, spec.clamp.lo, spec.clamp.hi));
        }
    }
    EXPECT_EQ(env_client_width(), 640);
    EXPECT_EQ(env_max_fps(), 80);
    EXPECT_EQ(env_quickload_failsafe(), 2);
    // Asking with the wrong kind must give an empty answer, not the setting converted to the other
    // kind.
    EXPECT_EQ(env_int(env_key::k_titlebar), 0) << "a text key read as an integer";
    EXPECT_EQ(env_text(env_key::k_max_fps), "") << "an integer key read as a text";
}

TEST_F(settings, derived_getters_and_clamps) {
    struct derived_case {
        const char* text;
        std::function<int()> getter;
        int expected;
    };
    // Clamped numbers: MAX_FPS stays within 1 to 80, and "fast" counts as 0 and so gives 1, not
    // the default 80. DEFAULTISWIDE, if absent, follows the client's shape: 1350 x 1000 gives 1,
    // 1360 x 1000 gives 0, and a height of 0 gives 0. A value in the file beats the shape. QRNMENU
    // 1 turns RETLASTSEL_ENABLE on even where the file says 0.
    const derived_case cases[] = {
        {"", env_max_fps, 80},
        {"MAX_FPS 0", env_max_fps, 1},
        {"MAX_FPS 1", env_max_fps, 1},
        {"MAX_FPS 60", env_max_fps, 60},
        {"MAX_FPS 80", env_max_fps, 80},
        {"MAX_FPS 81", env_max_fps, 80},
        {"MAX_FPS -5", env_max_fps, 1},
        {"MAX_FPS fast", env_max_fps, 1},
        {"", env_aggskip, 0},
        {"AGGSKIP 2", env_aggskip, 2},
        {"AGGSKIP 3", env_aggskip, 3},
        {"AGGSKIP 7", env_aggskip, 3},
        {"AGGSKIP -1", env_aggskip, 0},
        {"", env_defaultiswide, 1},
        {"CLIENT_WIDTH 1280\nCLIENT_HEIGHT 720", env_defaultiswide, 0},
        {"CLIENT_WIDTH 800\nCLIENT_HEIGHT 600", env_defaultiswide, 1},
        {"CLIENT_WIDTH 1350\nCLIENT_HEIGHT 1000", env_defaultiswide, 1},
        {"CLIENT_WIDTH 1360\nCLIENT_HEIGHT 1000", env_defaultiswide, 0},
        {"CLIENT_HEIGHT 0", env_defaultiswide, 0},
        {"DEFAULTISWIDE 0", env_defaultiswide, 0},
        {"CLIENT_WIDTH 1280\nCLIENT_HEIGHT 720\nDEFAULTISWIDE 1", env_defaultiswide, 1},
        {"INDENTOFFSET -999", env_indentoffset, -999},
        {"SPACEINDENT 0", env_spaceindent, 0},
        {"TATEGAKI 1abc", env_tategaki, 1},
        {"CLIENT_WIDTH 0x500", env_client_width, 0},
        {"QRNMENU 1\nRETLASTSEL_ENABLE 0", env_retlastsel_enable, 1},
        {"QRNMENU 0\nRETLASTSEL_ENABLE 0", env_retlastsel_enable, 0},
        {"RETLASTSEL_ENABLE 1", env_retlastsel_enable, 1},
        {"7DUNEMENU 1", env_7dunemenu, 1},
    };
    for (const derived_case& c : cases) {
        SCOPED_TRACE(c.text);
        load(c.text);
        EXPECT_EQ(c.getter(), c.expected);
    }
}

TEST_F(settings, texts_are_cut_to_their_size_at_a_character_boundary) {
    std::string wide;
    for (int i = 0; i < 100; ++i) wide += "あ";
    load("APPNAME " + wide + "\nCAPTURE_NAME " + std::string(300, 'c') + "\nSTARTUP " + std::string(300, 's') + "\n");
    // The 200 bytes are cut to 126, which is 63 characters, because the 64th would make 128.
    // CAPTURE_NAME has its own limit of 259 bytes, and STARTUP passes 300 bytes uncut.
    EXPECT_EQ(env_appname(), wide.substr(0, 126));
    EXPECT_EQ(env_capture_name(), std::string(259, 'c'));
    EXPECT_EQ(env_startup(), std::string(300, 's'));
}

TEST_F(settings, altgender_is_none_for_a_dash) {
    load("");
    // A missing key and a dash both mean no text at all, which callers can tell apart from a real
    // value by the empty optional.
    EXPECT_EQ(env_altgender(), std::nullopt);
    load("ALTGENDER -");
    EXPECT_EQ(env_altgender(), std::nullopt);
    load("ALTGENDER 男性の声");
    EXPECT_EQ(env_altgender(), "男性の声");
}

TEST_F(settings, first_reads_trim_the_main_menu) {
    struct trim_case {
        const char* text;
        std::map<std::string, std::string> registry;
        uint32_t checked_before;  // a command checked before the read, 0 for none
        std::function<int()> getter;
        std::map<uint32_t, char> changes;
    };
    // Wraps the text getter so that it fits the table's int() type; only the trimming done by the
    // read matters here.
    const auto help = [] { return int(env_help_file().size()); };
    // Only the exact value 1 disables: CAPTUREDISABLE 2 and LOADSAVEDISABLE 2 leave the menu
    // alone. HELP_FILE NONE acts like a missing key. For the joystick and wide mode commands the
    // setting decides whether the command stays and the registry whether it is checked; a command
    // checked beforehand must lose its mark when the registry does not ask for it.
    const trim_case cases[] = {
        {"CAPTUREDISABLE 1", {}, 0, env_capturedisable, {{40007, 'g'}}},
        {"CAPTUREDISABLE 2", {}, 0, env_capturedisable, {}},
        {"FNDISABLE 1", {}, 0, env_fndisable, {{40014, '-'}, {40013, '-'}, {40008, '-'}, {40030, '-'}}},
        {"", {}, 0, env_fndisable, {}},
        {"", {}, 0, env_fontsel, {{40035, '-'}}},
        {"FONTSEL 1", {}, 0, env_fontsel, {}},
        {"", {}, 0, help, {{40028, '-'}, {40042, '-'}}},
        {"HELP_FILE NONE", {}, 0, help, {{40028, '-'}, {40042, '-'}}},
        {"HELP_FILE manual.html", {}, 0, help, {}},
        {"", {}, 0, env_joyuse, {{40039, '-'}}},
        {"JOYUSE 2", {{"JoyUse", "1"}}, 0, env_joyuse, {{40039, 'c'}}},
        {"JOYUSE 2", {}, 40039, env_joyuse, {}},
        {"LOADSAVEDISABLE 1", {}, 0, env_loadsavedisable, {{40009, 'g'}, {40010, 'g'}, {40011, 'g'}, {40012, 'g'}}},
        {"LOADSAVEDISABLE 2", {}, 0, env_loadsavedisable, {}},
        {"NOSAVEAS 1", {}, 0, env_nosaveas, {{40011, '-'}, {40012, '-'}}},
        {"", {}, 0, env_retlastsel_enable, {{40047, '-'}}},
        {"QRNMENU 1", {}, 0, env_retlastsel_enable, {}},
        {"", {}, 0, env_voicesel, {{40038, '-'}}},
        {"VOICESEL 1", {}, 0, env_voicesel, {}},
        {"", {{"WideMode", "1"}}, 0, env_widemodemenu, {{40049, '-'}}},
        {"WIDEMODEMENU 1", {{"WideMode", "1"}}, 0, env_widemodemenu, {{40049, 'c'}}},
        {"WIDEMODEMENU 1", {{"WideMode", "0"}}, 40049, env_widemodemenu, {}},
    };
    for (const trim_case& c : cases) {
        SCOPED_TRACE(c.text);
        // The previous case may have deleted commands, so the menu is built anew and attached
        // before the getter runs.
        os_menu_destroy(menu);
        menu = os_menu_create();
        os_menu first = os_menu_create(), second = os_menu_create();
        for (uint32_t id : trimmed_ids) os_menu_append_command(id < 40028 ? first : second, id, "item");
        os_menu_append_popup(menu, "file", first);
        os_menu_append_popup(menu, "option", second);
        os_window_set_menu(window, menu);
        if (c.checked_before) os_menu_check(menu, c.checked_before, true);
        load(c.text);
        // Order matters: values left by the previous case are removed first, then this case's
        // values are written, and only then does the first read happen that looks at them.
        registry_clear();
        os_store_delete_key("Software");
        for (const auto& [name, value] : c.registry) reg_write_text(reg_global_name(), reg_local_name(), name, value);
        c.getter();
        EXPECT_EQ(menu_state(), state_with(c.changes));
    }
}

TEST_F(settings, joyuse_sets_the_joystick_mode_from_the_registry) {
    load("JOYUSE 2");
    reg_write_int(reg_global_name(), reg_local_name(), "JoyUse", 1);
    EXPECT_EQ(env_joyuse(), 2);
    // The stored 1 only switches the joystick on; the mode itself, 2, comes from the setting.
    // Below, a stored 0 gives mode 0 although the setting still reads as 1.
    EXPECT_EQ(reg_options.joystick_mode, 2);
    EXPECT_EQ(os_menu_find(menu, 40039)->checked, true);

    load("JOYUSE 1");
    reg_write_int(reg_global_name(), reg_local_name(), "JoyUse", 0);
    EXPECT_EQ(env_joyuse(), 1);
    EXPECT_EQ(reg_options.joystick_mode, 0);
    EXPECT_EQ(os_menu_find(menu, 40039)->checked, false);
}

TEST_F(settings, trimming_happens_on_the_first_read_only) {
    load("CAPTUREDISABLE 1");
    env_capturedisable();
    // Undoes the trimming by hand. If the second read trimmed again instead of using the kept
    // value, the command would be grey once more.
    os_menu_grey(menu, 40007, false);
    EXPECT_EQ(env_capturedisable(), 1);
    EXPECT_FALSE(os_menu_find(menu, 40007)->greyed);
}

TEST_F(settings, trimming_acts_on_the_kept_menu_when_the_bar_is_gone) {
    load("NOSAVEAS 1");
    // Taking the menu off the window leaves main_menu() with nothing to return until
    // main_menu_keep() names the detached one. Trimming has to reach that kept menu, because the
    // getter does its work only once and would not repeat it when the bar comes back.
    os_window_set_menu(window, 0);
    EXPECT_EQ(main_menu(), 0u);
    main_menu_keep(menu);
    EXPECT_EQ(main_menu(), menu);
    env_nosaveas();
    EXPECT_FALSE(os_menu_find(menu, 40011));
}

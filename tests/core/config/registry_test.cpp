/*
 * Checks how registry values, the settings file and the store on disk work together. A test
 * typically loads settings text through the fixture, calls the reg_ functions, option setters or
 * screen queries, and compares the results with what the store holds when read directly. Much of
 * the state is process-wide: loaded settings, cached answers, reg_options, run_mode and the main
 * window. The fixture therefore clears settings and caches around each test, and several tables
 * also delete the game's key between cases, because reloading the settings leaves stored values in
 * place.
 */
#include "core/config/registry.h"

#include <gtest/gtest.h>

#include "core/config/run_mode.h"
#include "core/config/settings.h"
#include "core/diag/desktop.h"
#include "core/diag/main_window.h"
#include "core/files/vfs.h"
#include "platform/headless/headless_control.h"
#include "platform/os_files.h"
#include "platform/os_store.h"
#include "tests/support/temp_folder.h"

namespace {

// The key that results from the default names, so it matches g() and l() only while the settings
// define no REG_GLOBAL and REG_LOCAL. Tests that set those names spell out their own path.
const char game_key[] = "Software\\BRIVEL_SYSTEM\\BRIVEL_RUNTIME";
const char mci_key[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\MCI Extensions";

// A game folder with its settings file and a store of its own.
class registry : public testing::Test {
protected:
    // The members are built in declaration order, so root exists before here takes its path. The
    // store is pointed at a temporary folder before a test writes anything, which keeps the values
    // apart from those of other tests.
    registry() : here(root.path()) {
        os_store_set_root(store.host_path());
        vfs_clear();
        env_clear();
        registry_clear();
        vfs_set_base_folder(root.path());
    }
    // run_mode is a global that one test sets to 1. Without the reset, the setters that refuse to
    // work in that mode would fail in whichever test runs next.
    ~registry() override {
        vfs_clear();
        env_clear();
        registry_clear();
        run_mode = 0;
    }

    // Replaces the settings for the rest of the test. The list must be emptied before loading
    // because the first definition of a key wins, and the registry caches must go because some
    // answers are derived from settings. Values already in the store survive this call.
    void settings(std::string_view text) {
        root.write("brivel.env", text);
        env_clear();
        registry_clear();
        env_load("brivel.env");
    }
    // Reads the store without going through the reg_ functions, so no default or cache can hide
    // what was written. The "(none)" text tells a missing value from one stored as an empty
    // string.
    static std::string stored(std::string_view name) { return os_store_read(game_key, name).value_or("(none)"); }

    temp_folder store;
    temp_folder root;
    scoped_current_folder here;
};

// Asked anew at each use instead of being kept in a constant, since the names follow the settings
// that the test loaded last.
std::string g() { return reg_global_name(); }
std::string l() { return reg_local_name(); }

}  // namespace

TEST_F(registry, values_are_decimal_text_read_with_a_default) {
    settings("");
    reg_write_int(g(), l(), "Count", -42);
    EXPECT_EQ(stored("Count"), "-42");
    EXPECT_EQ(reg_read_int(g(), l(), "count", 7), -42) << "value names ignore case";
    EXPECT_EQ(reg_read_int(g(), l(), "Missing", -9999), -9999);
    // The size counts a terminator, as for a C buffer: 4 leaves three bytes, so even the default
    // is cut to "def".
    EXPECT_EQ(reg_read_string(g(), l(), "Missing", "default", 4), "def");

    // The default 99 stands in only for a missing value. A value that exists but holds no leading
    // number reads as 0, and digits count up to the first other character, so "12xy" gives 12 and
    // "0x10" gives 0.
    const std::pair<const char*, int> texts[] = {{"abc", 0}, {"12xy", 12}, {" 5", 5}, {"", 0}, {"0x10", 0}};
    for (const auto& [text, value] : texts) {
        reg_write_text(g(), l(), "N", text);
        EXPECT_EQ(reg_read_int(g(), l(), "N", 99), value) << text;
    }
}

TEST_F(registry, texts_are_cut_at_a_character_boundary_and_long_values_read_as_missing) {
    settings("");
    reg_write_text(g(), l(), "T", "aあい");
    // Size 5 leaves 4 bytes. "a" and one double-byte character take 3, and the next character
    // would need 5, so it is dropped whole. Size 6 leaves exactly the 5 bytes needed.
    EXPECT_EQ(reg_read_string(g(), l(), "T", "", 5), "aあ");
    EXPECT_EQ(reg_read_string(g(), l(), "T", "", 6), "aあい");
    // Size 0 has no room even for a terminator and must give an empty text.
    EXPECT_EQ(reg_read_string(g(), l(), "T", "", 0), "");

    // The longest value that can be read has 511 bytes. One byte more and it counts as missing,
    // for numbers too, although the caller's size of 1024 would have held it: the limit lies in
    // the reading, not in the size passed.
    reg_write_text(g(), l(), "L", std::string(511, 'x'));
    EXPECT_EQ(reg_read_string(g(), l(), "L", "d", 1024), std::string(511, 'x'));
    reg_write_text(g(), l(), "L", std::string(512, 'x'));
    EXPECT_EQ(reg_read_string(g(), l(), "L", "d", 1024), "d");
    EXPECT_EQ(reg_read_int(g(), l(), "L", 3), 3);
}

TEST_F(registry, a_value_of_another_type_reads_as_its_default) {
    settings("");
    reg_write_text(g(), l(), "Name", "abc");
    // Another program stored a number as another type in the same key.
    store.write("k_software/k_brivel_system/k_brivel_runtime/values.txt",
                "#brivel-store 1\nd\tWinPosX\t5\ns\tName\tabc\n");
    // Setting the same root again makes the store take up the file just written from outside.
    // WinPosX is there with the number 5 but carries another type mark than the text value, so the
    // read gives the default and not 5.
    os_store_set_root(store.host_path());
    EXPECT_EQ(reg_read_int(g(), l(), "WinPosX", -9999), -9999);
    EXPECT_EQ(reg_read_string(g(), l(), "Name", "", 64), "abc");
}

TEST_F(registry, no_name_or_value_makes_a_second_entry) {
    settings("");
    // The name holds the separator and a line feed, and the value looks like a further WinStat
    // entry. Stored unescaped, they would come back from the file as a separate WinStat with the
    // value 5.
    reg_write_text(g(), l(), "a=b\nWinStat", "1\nWinStat=5\r\n");
    os_store_set_root(store.host_path());
    EXPECT_EQ(os_store_value_names(game_key).size(), 1u);
    EXPECT_EQ(reg_read_int(g(), l(), "WinStat", -1), -1);
    EXPECT_EQ(reg_read_string(g(), l(), "a=b\nWinStat", "", 64), "1\nWinStat=5\r\n");
}

TEST_F(registry, writes_reach_the_disk_and_failures_are_silent) {
    settings("");
    // Two flushing writes and a plain one, by free name and by table entry, must all be in the
    // files when the store is reloaded below. The table entry and the written name have to lead to
    // the same value.
    reg_write_string_flush(g(), l(), "AbnormalTerminateFlg", "1");
    reg_value_set_flush(reg_value::AbnormalMovieTerminateFlg, 1);
    reg_write_text(g(), l(), "Plain", "x");
    os_store_set_root(store.host_path());  // read back from the files
    EXPECT_EQ(reg_value_int(reg_value::AbnormalTerminateFlg), 1);
    EXPECT_EQ(reg_value_int(reg_value::AbnormalMovieTerminateFlg), 1);
    EXPECT_EQ(stored("Plain"), "x");

    // The simulated failures are used up by the first write, which reports -1 and does nothing
    // else visible to the caller. The same write then returns 0, so a failure leaves no lasting
    // state behind.
    headless_fail_next_replace(2);
    EXPECT_EQ(reg_write_key_string(reg_root::user, "Control Panel\\Desktop", "TileWallpaper", "1", true), -1);
    EXPECT_EQ(reg_write_key_string(reg_root::user, "Control Panel\\Desktop", "TileWallpaper", "1", true), 0);
    EXPECT_EQ(reg_read_key_string(reg_root::user, "Control Panel\\Desktop", "TileWallpaper", "", 8), "1");
    EXPECT_EQ(reg_read_key_string(reg_root::machine, "Control Panel\\Desktop", "TileWallpaper", "-", 8), "-")
        << "the two roots are apart";
}

TEST_F(registry, key_names_that_leave_the_games_key_are_refused) {
    struct name_case {
        std::string text;
        const char* global;
        const char* local;
    };
    // The two names are accepted or refused as a pair: "Studio" with ".." gives both defaults, not
    // Studio with a default beside it. A name that is empty, is "." or "..", or holds a separator
    // is refused, while "..." is an ordinary name. The case with a macro arrives empty only after
    // expansion, so the check has to look at the expanded value.
    const name_case cases[] = {
        {"REG_GLOBAL Studio\nREG_LOCAL Game", "Studio", "Game"},
        {"", "BRIVEL_SYSTEM", "BRIVEL_RUNTIME"},
        {"REG_GLOBAL .\nREG_LOCAL Game", "BRIVEL_SYSTEM", "BRIVEL_RUNTIME"},
        {"REG_GLOBAL ..\nREG_LOCAL Game", "BRIVEL_SYSTEM", "BRIVEL_RUNTIME"},
        {"REG_GLOBAL Studio\nREG_LOCAL ..", "BRIVEL_SYSTEM", "BRIVEL_RUNTIME"},
        {"REG_GLOBAL Studio\\Other\nREG_LOCAL Game", "BRIVEL_SYSTEM", "BRIVEL_RUNTIME"},
        {"REG_GLOBAL Studio\nREG_LOCAL a/b", "BRIVEL_SYSTEM", "BRIVEL_RUNTIME"},
        {"#define%1\nREG_GLOBAL %1\nREG_LOCAL Game", "BRIVEL_SYSTEM", "BRIVEL_RUNTIME"},
        {"REG_GLOBAL ソフト\nREG_LOCAL 表示", "ソフト", "表示"},  // trail bytes 0x5C are no separators
        {"REG_GLOBAL ...\nREG_LOCAL Game", "...", "Game"},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.text);
        settings(c.text);
        EXPECT_EQ(g(), c.global);
        EXPECT_EQ(l(), c.local);
        // Writing through the table and reading by the full path shows that the accepted names are
        // also the ones used to build the key.
        reg_value_set(reg_value::QuickNum, 3);
        EXPECT_EQ(os_store_read(std::string("Software\\") + c.global + "\\" + c.local, "QuickNum"), "3");
    }

    // Names passed in directly do not go through the settings, so path building, writing and
    // reading must each refuse a bad pair themselves. An empty local name would otherwise address
    // the whole Studio key, and ".." would climb out of Software.
    EXPECT_EQ(reg_key_path("Studio", ""), "");
    reg_write_text("Studio", "", "x", "1");
    reg_write_text("..", "x", "x", "1");
    EXPECT_TRUE(os_store_value_names("Software\\Studio").empty());
    EXPECT_TRUE(os_store_value_names("Software").empty());
    EXPECT_EQ(reg_read_string("Studio", "", "x", "default", 16), "default");
}

TEST_F(registry, exit_deletion_removes_only_the_games_own_key) {
    // Builds the game's key with a subkey, a twin under the machine root, a neighbouring game and
    // a value in the shared parent. The first three entries must go and the last two must stay.
    settings("REG_GLOBAL Studio\nREG_LOCAL Game\nDELETEREGISTORYATEXIST 1");
    reg_write_int(g(), l(), "WinStat", 1);
    os_store_write("Software\\Studio\\Game\\Sub", "v", "1", false);
    os_store_write("HKEY_LOCAL_MACHINE\\Software\\Studio\\Game", "v", "1", false);
    os_store_write("Software\\Studio\\Other", "v", "other game", false);
    os_store_write("Software\\Studio", "v", "shared", false);
    reg_delete_at_exit();
    EXPECT_FALSE(os_store_read("Software\\Studio\\Game", "WinStat"));
    EXPECT_FALSE(os_store_read("Software\\Studio\\Game\\Sub", "v"));
    EXPECT_FALSE(os_store_read("HKEY_LOCAL_MACHINE\\Software\\Studio\\Game", "v"));
    EXPECT_EQ(os_store_read("Software\\Studio\\Other", "v"), "other game");
    EXPECT_EQ(os_store_read("Software\\Studio", "v"), "shared");

    // With an empty second name the path would end at Software\Studio, and deleting that tree
    // would take the neighbouring game along.
    reg_delete_user_tree("Studio", "");
    EXPECT_EQ(os_store_read("Software\\Studio\\Other", "v"), "other game") << "a refused pair deletes nothing";

    // The names now point at the neighbour's key, but DELETEREGISTORYATEXIST is absent, so the
    // same call must leave it alone.
    settings("REG_GLOBAL Studio\nREG_LOCAL Other");
    reg_delete_at_exit();
    EXPECT_EQ(os_store_read("Software\\Studio\\Other", "v"), "other game") << "only when the setting asks";
}

TEST_F(registry, value_defaults_come_from_the_table_and_the_settings) {
    struct default_case {
        const char* text;
        reg_value value;
        int expected;
    };
    // No case stores a value, so each result is a default. Some are fixed in the table, others are
    // worked out from a setting and not simply copied: MOVIEMETHOD 0 gives 1, FITTOSCREEN 2 gives
    // 1 but FITTOSCREEN 1 gives 0, and USEDIRECT3D 1 turns the default size from 0 into -1.
    const default_case cases[] = {
        {"", reg_value::WinPosX, -9999},
        {"", reg_value::NANIDO, 1},
        {"", reg_value::LOADSAVEDLG_NumBase, 101},
        {"", reg_value::LogNoVoice, 1},
        {"", reg_value::MusicVolume, 650},
        {"MUSICVOL 300", reg_value::MusicVolume, 300},
        {"VOICEVOL 10", reg_value::VoiceVolume, 10},
        {"", reg_value::QuickloadFailsafe, 2},
        {"QUICKSAVE_FAILSAFE 1", reg_value::QuicksaveFailsafe, 1},
        {"", reg_value::MoviePlayMethod, 2},
        {"MOVIEMETHOD 0", reg_value::MoviePlayMethod, 1},
        {"", reg_value::RegWidth3, 0},
        {"USEDIRECT3D 1", reg_value::RegHeight3, -1},
        {"", reg_value::FullScreenFit, 0},
        {"FITTOSCREEN 2", reg_value::FullScreenFit, 1},
        {"FITTOSCREEN 1", reg_value::FullScreenFit, 0},
        {"", reg_value::VoiceMusicdownVol, 500},
    };
    for (const default_case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::string(reg_value_name(c.value)));
        settings(c.text);
        EXPECT_EQ(reg_value_int(c.value), c.expected);
    }
    settings("");
    EXPECT_EQ(reg_value_text(reg_value::Editor), "none");
    // This default is not a constant: it is built from the current folder, so the expected text
    // has to be built the same way.
    EXPECT_EQ(reg_value_text(reg_value::CapFolder), os_current_folder() + "\\savedata");
    EXPECT_EQ(reg_value_text(reg_value::SaveScreenpos), "1");
    reg_value_set(reg_value::Editor, "vi %fn%");
    EXPECT_EQ(stored("Editor"), "vi %fn%");
    EXPECT_EQ(reg_value_name(reg_value::IsTalkFemale), "IsTalkFemale");
}

TEST_F(registry, movie_method_falls_back_after_an_interrupted_start) {
    struct movie_case {
        const char* text;
        const char* stored;  // MoviePlayMethod before, nullptr for none
        bool interrupted;    // AbnormalMovieTerminateFlg set
        int method;
    };
    // Without an interruption the stored method wins, and MOVIEMETHOD only supplies the default.
    // After one, the method moves on from the stored one: with MOVIEMETHOD 0 the order is 2, 1, 0
    // and it stays at 0; with MOVIEMETHOD 1 the order is 1, 2, 0. A missing value starts at the
    // head of the order, as do 3, 9 and -4 in the second one.
    const movie_case cases[] = {
        {"", nullptr, false, 2},
        {"MOVIEMETHOD 0", nullptr, false, 1},
        {"", "1", false, 1},
        {"", "0", false, 0},
        {"MOVIEMETHOD 0", "0", true, 0},
        {"MOVIEMETHOD 0", "1", true, 0},
        {"MOVIEMETHOD 0", "2", true, 1},
        {"MOVIEMETHOD 0", nullptr, true, 2},
        {"MOVIEMETHOD 1", "0", true, 0},
        {"MOVIEMETHOD 1", "1", true, 2},
        {"MOVIEMETHOD 1", "2", true, 0},
        {"MOVIEMETHOD 1", nullptr, true, 1},
        {"MOVIEMETHOD 1", "3", true, 1},
        {"MOVIEMETHOD 1", "9", true, 1},
        {"MOVIEMETHOD 1", "-4", true, 1},
    };
    for (const movie_case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " stored " + (c.stored ? c.stored : "none") +
                     (c.interrupted ? " interrupted" : ""));
        settings(c.text);
        // settings() has dropped the cached method, but the method and flag stored by the previous
        // case are still in the store and would decide this one.
        os_store_delete_key(game_key);
        if (c.stored) reg_write_text(g(), l(), "MoviePlayMethod", c.stored);
        if (c.interrupted) reg_write_string_flush(g(), l(), "AbnormalMovieTerminateFlg", "1");
        EXPECT_EQ(movie_play_method(), c.method);
        // The new method is written back so that a further interruption moves on from it, and the
        // flag is cleared so that the next start does not fall back again.
        if (c.interrupted) {
            EXPECT_EQ(stored("MoviePlayMethod"), std::to_string(c.method));
            EXPECT_EQ(stored("AbnormalMovieTerminateFlg"), "0");
        }
    }

    settings("");
    os_store_delete_key(game_key);
    EXPECT_EQ(movie_play_method(), 2);
    // Changes the store behind the cached answer. Only set_movie_play_method() updates both, which
    // is why the last checks see 0 in the call and in the store.
    reg_write_int(g(), l(), "MoviePlayMethod", 1);
    EXPECT_EQ(movie_play_method(), 2) << "cached after the first call";
    set_movie_play_method(0);
    EXPECT_EQ(movie_play_method(), 0);
    EXPECT_EQ(stored("MoviePlayMethod"), "0");
}

TEST_F(registry, full_screen_size_clamps) {
    struct size_case {
        const char* text;
        const char* width;
        const char* height;
        int w, h;
    };
    // Positive sizes are brought into 640 to 2560 for the width and 480 to 2560 for the height, so
    // 640 x 479 becomes 640 x 480. Zero and negative values pass unchanged; clamping them would
    // turn 0 or -1 into a real size.
    const size_case cases[] = {
        {"", nullptr, nullptr, 0, 0},
        {"USEDIRECT3D 1", nullptr, nullptr, -1, -1},
        {"", "100", "100", 640, 480},
        {"", "5000", "5000", 2560, 2560},
        {"", "0", "0", 0, 0},
        {"", "-7", "-1", -7, -1},
        {"", "1024", "768", 1024, 768},
        {"", "640", "479", 640, 480},
    };
    for (const size_case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + (c.width ? c.width : "none"));
        settings(c.text);
        os_store_delete_key(game_key);
        if (c.width) reg_write_text(g(), l(), "RegWidth3", c.width);
        if (c.height) reg_write_text(g(), l(), "RegHeight3", c.height);
        EXPECT_EQ(reg_full_screen_width(), c.w);
        EXPECT_EQ(reg_full_screen_height(), c.h);
    }
}

TEST_F(registry, monitor_aspect_class_shrink_mode_and_wide_handling) {
    struct screen_case {
        int width, height;
        int aspect;
    };
    // The classes come from width divided by height: 1349 / 1000 is still 0, 1360 / 1000 is 1,
    // 1749 / 1000 is 1 and 1750 / 1000 is 2. A height of 0 must give 0 without a division.
    const screen_case screens[] = {{1920, 1080, 2}, {1280, 800, 1}, {1024, 768, 0}, {1360, 1000, 1},
                                   {1349, 1000, 0}, {1749, 1000, 1}, {1750, 1000, 2}, {800, 0, 0}};
    for (const screen_case& s : screens) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        // Drops the class measured for the previous screen; without this, each later case would
        // get the first answer.
        registry_clear();
        headless_set_screen_size(s.width, s.height);
        EXPECT_EQ(detect_wide_monitor(), s.aspect);
        EXPECT_EQ(primary_screen_width(), s.width);
        // 640 x 480 would be class 0, so for the wide screens an unchanged answer proves that it
        // was kept and not measured again.
        headless_set_screen_size(640, 480);
        EXPECT_EQ(detect_wide_monitor(), s.aspect) << "measured once";
    }

    struct shrink_case {
        const char* text;
        int screen_width;
        const char* stored;
        int mode;
    };
    // Shrinking needs a CLIENT_WIDTH of at least 1280; at 1279 even a stored 2 is ignored. A
    // screen narrower than 1024 forces 2, over a stored 1 as well. A width of exactly 1024 gives
    // 1, and 1920 gives 0 unless a value is stored.
    const shrink_case shrinks[] = {
        {"CLIENT_WIDTH 1280", 1024, nullptr, 1}, {"CLIENT_WIDTH 1280", 800, nullptr, 2},
        {"CLIENT_WIDTH 1280", 1023, "1", 2},     {"CLIENT_WIDTH 1280", 1100, "2", 2},
        {"CLIENT_WIDTH 1280", 1920, nullptr, 0}, {"CLIENT_WIDTH 1280", 1920, "2", 2},
        {"CLIENT_WIDTH 1279", 800, "2", 0},      {"", 800, nullptr, 0},
    };
    for (const shrink_case& c : shrinks) {
        SCOPED_TRACE(std::string(c.text) + " on " + std::to_string(c.screen_width));
        settings(c.text);
        os_store_delete_key(game_key);
        if (c.stored) reg_write_text(g(), l(), "RegSyukusyou", c.stored);
        headless_set_screen_size(c.screen_width, 768);
        EXPECT_EQ(window_shrink_mode(), c.mode);
    }

    struct wide_case {
        const char* text;
        int screen_width, screen_height;
        const char* stored;
        int wide;
    };
    // The screen class decides first: class 0 gives 0 whatever is stored. Otherwise a stored value
    // wins, and without one DEFAULTISWIDE chooses between 0 and the class of the screen. A 1280 x
    // 720 client makes that setting 0, which is why 1920 x 1080 then yields its class, 2.
    const wide_case wides[] = {
        {"", 1024, 768, "2", 0},                                     // a 4:3 screen never
        {"CLIENT_WIDTH 1280\nCLIENT_HEIGHT 720", 1920, 1080, nullptr, 2},  // the class
        {"", 1920, 1080, nullptr, 0},                                // DEFAULTISWIDE 1 for 640 x 480
        {"", 1920, 1080, "1", 1},
        {"DEFAULTISWIDE 0", 1280, 800, nullptr, 1},
    };
    for (const wide_case& c : wides) {
        SCOPED_TRACE(c.text);
        settings(c.text);
        os_store_delete_key(game_key);
        if (c.stored) reg_write_text(g(), l(), "FullScWide5", c.stored);
        // Works after settings() because that call also forgot the measured class, so the new size
        // is the one that counts.
        headless_set_screen_size(c.screen_width, c.screen_height);
        EXPECT_EQ(reg_full_screen_wide(), c.wide);
    }
}

TEST_F(registry, mci_extensions_are_swapped_and_put_back) {
    settings("");
    os_store_write(mci_key, "mpg", "WMPlayer", false);
    // The old values are kept in the game's own key under the extension's name. mpeg had none, so
    // an empty text is kept for it, which differs from no entry at all.
    mci_extensions_swap();
    EXPECT_EQ(os_store_read(mci_key, "mpg"), "MPEGVideo");
    EXPECT_EQ(os_store_read(mci_key, "mpeg"), "MPEGVideo");
    EXPECT_EQ(stored("mpg"), "WMPlayer");
    EXPECT_EQ(stored("mpeg"), "");

    // The run ends without restoring; the next start puts the old value back before keeping it.
    mci_extensions_swap();
    // Keeping the current value without first putting back the old one would store MPEGVideo here,
    // and WMPlayer would be lost for good.
    EXPECT_EQ(stored("mpg"), "WMPlayer");
    mci_extensions_restore();
    EXPECT_EQ(os_store_read(mci_key, "mpg"), "WMPlayer");
    EXPECT_EQ(os_store_read(mci_key, "mpeg"), "MPEGVideo") << "a value empty before the swap stays";
    // Restoring empties the kept values. An empty one means there is nothing to put back, which
    // makes a second restore harmless and also explains why mpeg stays swapped.
    EXPECT_EQ(stored("mpg"), "");
    EXPECT_EQ(stored("mpeg"), "");

    mci_extensions_restore();  // nothing kept: nothing changes
    EXPECT_EQ(os_store_read(mci_key, "mpg"), "WMPlayer");
}

TEST_F(registry, the_wallpaper_values_live_under_their_own_key) {
    // Style 2 turns into two values, WallpaperStyle 2 and TileWallpaper 0. The last check makes
    // sure that neither ends up in the game's key.
    set_wallpaper("wall.bmp", 2);
    EXPECT_EQ(reg_read_key_string(reg_root::user, "Control Panel\\Desktop", "WallpaperStyle", "", 8), "2");
    EXPECT_EQ(reg_read_key_string(reg_root::user, "Control Panel\\Desktop", "TileWallpaper", "", 8), "0");
    EXPECT_TRUE(os_store_value_names(game_key).empty());
}

TEST_F(registry, option_setters_keep_and_write) {
    settings("FITTOSCREEN 2");
    set_reprot_no_voice(1);
    set_log_no_pic(0);
    set_auto_open_error_line(1);
    EXPECT_EQ(get_reprot_no_voice(), 1);
    EXPECT_EQ(get_log_no_pic(), 0);
    EXPECT_EQ(stored("ReprotNoVoice"), "1");
    EXPECT_EQ(stored("LogNoPic"), "0");
    EXPECT_EQ(stored("AutoOpenErrorLine"), "1");

    // In mode 1 the setter must return before it touches either the option or the store; back in
    // mode 0 the same call changes both.
    run_mode = 1;
    set_fast_voice_play(1);
    EXPECT_EQ(fast_voice_play_enabled(), 0);
    EXPECT_EQ(stored("FastVoicePlay"), "(none)") << "a packaged run changes nothing";
    run_mode = 0;
    set_fast_voice_play(1);
    EXPECT_EQ(fast_voice_play_enabled(), 1);
    EXPECT_EQ(stored("FastVoicePlay"), "1");

    // The text has 2 + 200 * 2 = 402 bytes. It is cut to 2 + 128 * 2 = 258, because one more
    // double-byte character would make 260. The store must receive the cut text, not the one
    // passed in.
    std::string wide;
    for (int i = 0; i < 200; ++i) wide += "変";
    watch_list_set("#a" + wide);
    EXPECT_EQ(reg_options.watch_list.size(), 258u);
    EXPECT_EQ(stored("WatchList"), reg_options.watch_list);

    // -1 is no toggle: it takes the stored value, or the default from the settings when none is
    // stored. The first call finds nothing and gets 1 from FITTOSCREEN 2; after 0 has been stored,
    // the second one reads that 0 back.
    full_screen_fit_set(-1);
    EXPECT_EQ(reg_options.full_screen_fit, 1);
    EXPECT_EQ(stored("FullScreenFit"), "1");
    full_screen_fit_set(0);
    full_screen_fit_set(-1);
    EXPECT_EQ(reg_options.full_screen_fit, 0);

    // The call returns the state held before it, and -1 asks without changing anything: the second
    // call returns 1 and the state is still 1 afterwards.
    EXPECT_EQ(topmost_set(1), 0);
    EXPECT_EQ(topmost_set(-1), 1);
    EXPECT_EQ(get_topmost(), 1);
    EXPECT_EQ(stored("TOPMOST"), "(none)") << "written at exit";
    set_full_screen_bits(32);
    EXPECT_EQ(get_full_screen_bits(), 32);
    EXPECT_EQ(stored("FullScBits"), "(none)");
}

TEST_F(registry, joystick_mode_checks_its_menu_item) {
    settings("");
    os_window w = os_window_create("t", {0, 0, 10, 10}, OS_WINDOW_HIDDEN,
                                   [](os_window wi, uint32_t id, uintptr_t wp, intptr_t lp) {
                                       return os_default_window_proc(wi, id, wp, lp);
                                   });
    // The setter finds the menu item through the registered main window, so the window has to be
    // registered and carry the menu before joystick_use_set() is called.
    main_window_set(w);
    os_menu m = os_menu_create();
    os_menu_append_command(m, 40039, "ジョイスティック使用(&J)");
    os_window_set_menu(w, m);
    joystick_use_set(2);
    EXPECT_TRUE(os_menu_find(m, 40039)->checked);
    EXPECT_EQ(stored("JoyUse"), "2");
    joystick_use_set(0);
    EXPECT_FALSE(os_menu_find(m, 40039)->checked);
    // A value beyond the known modes is not refused but becomes 2.
    joystick_use_set(7);
    EXPECT_EQ(reg_options.joystick_mode, 2);
    // The global must let go of the window before the window is destroyed, or later tests would
    // reach a dead handle through it.
    main_window_set(0);
    os_window_destroy(w);
    os_menu_destroy(m);
}

TEST_F(registry, dropped_folder_and_pending_script) {
    // The folder is what precedes the last separator, without the separator itself; both backslash
    // and slash count as one.
    dropped_script_folder_set("C:\\game\\scr\\a.bvs");
    EXPECT_EQ(dropped_script_folder(), "C:\\game\\scr");
    dropped_script_folder_set("C:\\ソ\\b.bvs");  // the trail byte of ソ is 0x5C
    EXPECT_EQ(dropped_script_folder(), "C:\\ソ");
    dropped_script_folder_set("/home/u/g/c.bvs");
    EXPECT_EQ(dropped_script_folder(), "/home/u/g");
    set_pending_script("chapter2");
    EXPECT_EQ(pending_script(), "chapter2");
}

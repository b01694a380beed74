// The development aids on their own: source paths, the object's age, the editor's words, the trace,
// the watch list and the compiler's words.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/config/run_mode.h"
#include "core/files/vfs.h"
#include "core/files/crc.h"
#include "core/vm/variables.h"
#include "platform/os_files.h"
#include "core/config/registry.h"
#include "core/diag/main_window.h"
#include "platform/os_clock.h"
#include "platform/os_menu.h"
#include "shell/devtools/devtools.h"
#include "shell/window/main_window_handler.h"
#include "tests/core/script_machine_reset.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(devtools, source_path_drops_the_object_folder) {
    struct row {
        const char* object;
        const char* extension;
        const char* source;
    };
    // The last folder is dropped and only the last extension is replaced: "a.b.bvo" becomes
    // "a.b.txt". Both slash styles work, the case of the name is kept, and without an object
    // folder the source is sought beside the object.
    const row rows[] = {
        {"src/obj/start.bvo", "txt", "src/start.txt"},
        {"/game/scenario/obj/START.BVO", "bvs", "/game/scenario/START.bvs"},
        {"C:\\game\\src\\obj\\start.bvo", "txt", "C:\\game\\src\\start.txt"},
        {"obj/start.bvo", "txt", "start.txt"},
        {"start.bvo", "txt", "start.txt"},
        {"src/obj/a.b.bvo", "txt", "src/a.b.txt"},
        // A double-byte name whose trail byte is "\" stays whole.
        {"src/obj/\x95\x5c.bvo", "txt", "src/\x95\x5c.txt"},
    };
    for (const row& r : rows) EXPECT_EQ(source_path_for(r.object, r.extension), r.source) << r.object;
}

TEST(devtools, an_object_more_than_4_us_older_is_stale) {
    // The times count units of 100 ns, so the limit of 4 us is 40 units: an object 40 units older
    // still passes and one 41 units older is stale.
    constexpr uint64_t source = 133'000'000'000'000'000ull;
    EXPECT_TRUE(object_up_to_date(source, source));
    EXPECT_TRUE(object_up_to_date(source + 10, source));
    EXPECT_TRUE(object_up_to_date(source - 20, source));  // 2 us older
    EXPECT_TRUE(object_up_to_date(source - 40, source));
    EXPECT_FALSE(object_up_to_date(source - 41, source));
    EXPECT_FALSE(object_up_to_date(source - 50, source));  // 5 us older
}

TEST(devtools, editor_command_becomes_words) {
    using words = std::vector<std::string>;
    struct row {
        const char* command;
        const char* source;
        words expected;
    };
    // The command is split into words before the source path goes in, which is why blanks and
    // quotes in a path cannot split it. Quotes in the command group a word and are dropped, and
    // shell characters stay plain text. The line number is 12 in all rows.
    const row rows[] = {
        {"editor.exe /l %line% %fn%", "src/start.txt", {"editor.exe", "/l", "12", "src/start.txt"}},
        // A source path with blanks, quotes or a semicolon stays one word and is never read.
        {"editor.exe %fn%", "my game/a \"b\"; rm -rf x", {"editor.exe", "my game/a \"b\"; rm -rf x"}},
        {"\"/opt/my editor/ed\"  -n%line%   \"%fn%\"", "a b.txt", {"/opt/my editor/ed", "-n12", "a b.txt"}},
        // Only the first occurrence of each mark is filled in.
        {"ed %fn% %fn% +%line%:%line%", "s.txt", {"ed", "s.txt", "%fn%", "+12:%line%"}},
        {"ed\t\"\"", "s.txt", {"ed", ""}},
        {"ed $(id) `x` | y", "s.txt", {"ed", "$(id)", "`x`", "|", "y"}},
        // Marks inside the source path are the path's own.
        {"ed %fn% %line%", "a%line%b", {"ed", "a%line%b", "12"}},
    };
    for (const row& r : rows) {
        auto got = editor_command_words(r.command, r.source, 12);
        ASSERT_TRUE(got) << r.command;
        EXPECT_EQ(*got, r.expected) << r.command;
    }
    EXPECT_FALSE(editor_command_words("", "s.txt", 1));
    EXPECT_FALSE(editor_command_words("   \t ", "s.txt", 1));
    // The longest command taken is 2047 characters; one more gives no words at all, as does a
    // command of blanks only.
    EXPECT_FALSE(editor_command_words(std::string(2048, 'e'), "s.txt", 1));
    EXPECT_TRUE(editor_command_words(std::string(2047, 'e'), "s.txt", 1));
}

// Starts each test as a development run with a fresh script machine and empty tool state, and
// clears both afterwards because they are shared by the whole process. Tests that need a packaged
// run set run_mode to 1 themselves.
class devtools_run : public testing::Test {
protected:
    void SetUp() override {
        script_machine_clear();
        script_machine_start();
        devtools_state_clear();
        run_mode = 0;
    }
    void TearDown() override {
        devtools_state_clear();
        script_machine_clear();
    }
    // Finds the variable or creates it, so a second call with the same name and scope changes the
    // existing slot. The value is the raw 32 bits: a float is passed as its bit pattern and a
    // string as its handle.
    static void set_var(const char* name, uint32_t scope, uint32_t type, uint32_t value) {
        value_slot key{crc32_str(name), 0, scope, 0};
        value_slot* v = var_find_or_create(key, nullptr);
        ASSERT_NE(v, nullptr);
        v->type = type;
        v->value = value;
    }
};

TEST_F(devtools_run, trace_keeps_8191_bytes_cut_at_characters) {
    trace_restart();
    EXPECT_EQ(trace_text(), ".bvs(0)\n");
    std::string wide;
    // 5000 characters of two bytes make 10000 bytes, more than the trace can hold.
    for (int i = 0; i < 5000; ++i) wide += "\x82\xa0";  // あ
    trace_append("ab");
    trace_append(wide.c_str());
    const std::string& t = trace_text();
    EXPECT_LE(t.size(), 8191u);
    // The first line takes 8 bytes and "ab" 2, which leaves 8181. That holds 4090 characters of
    // two bytes, 8180 in all, and the one byte left over may not take half a character.
    EXPECT_EQ(t.size(), 8190u);  // 8 + 2 + 4090 whole characters
    EXPECT_EQ(t.substr(t.size() - 2), "\x82\xa0");
    // One byte is still free, so the "b" fits and the "c" is dropped.
    trace_append("bc");
    EXPECT_EQ(trace_text().size(), 8191u);
    EXPECT_EQ(trace_text().back(), 'b');
    trace_copy();
    EXPECT_LE(trace_text().size(), 8191u);
    run_mode = 1;
    // In a development run this would cut the text back to its first line. The unchanged length
    // shows that a packaged run returns before touching it.
    trace_restart();
    EXPECT_EQ(trace_text().size(), 8191u) << "a packaged run keeps no trace";
}

TEST_F(devtools_run, watch_list_text_shows_values_of_the_persistent_scopes) {
    set_var("#count@GLOBAL", scope_save, type_int, 3);
    set_var("@mine@HERE", scope_system, type_int, uint32_t(-7));
    set_var("#rate@GLOBAL", scope_save, type_float, 0x3fc00000);  // 1.5
    set_var("#name@GLOBAL", scope_save, type_string, string_create("\x82\xa0x"));
    set_var("#list@GLOBAL", scope_save, type_int_array, 0);
    EXPECT_EQ(watch_list_text("#count #nobody"), "3 ??? ");
    EXPECT_EQ(watch_list_text("@mine@HERE plain #rate"), "-7 1.500000e+00 ");
    EXPECT_EQ(watch_list_text("  #name  #list #count@GLOBAL"), "\"\x82\xa0x\" ??? 3 ");
    EXPECT_EQ(watch_list_text(""), "");
}

TEST_F(devtools_run, watch_list_reaches_the_status_bar_at_most_every_10_ms) {
    os_window window = os_window_create("game", {0, 0, 64, 64}, 0, main_window_proc);
    main_window_set(window);
    set_var("#count@GLOBAL", scope_save, type_int, 3);
    reg_options.watch_list = "#count";
    watch_list_update();
    EXPECT_EQ(os_window_status_text(window), "3 ");
    set_var("#count@GLOBAL", scope_save, type_int, 4);
    // The update at 9 ms falls inside the interval and is skipped. One more millisecond makes 10,
    // which is enough, so the test relies on os_sleep_ms moving the clock by exactly the time
    // given.
    os_sleep_ms(9);
    watch_list_update();
    EXPECT_EQ(os_window_status_text(window), "3 ") << "9 ms later";
    os_sleep_ms(1);
    watch_list_update();
    EXPECT_EQ(os_window_status_text(window), "4 ");
    run_mode = 1;
    set_var("#count@GLOBAL", scope_save, type_int, 5);
    // Well past the 10 ms, so the unchanged text is due to run_mode and not to the interval.
    os_sleep_ms(20);
    watch_list_update();
    EXPECT_EQ(os_window_status_text(window), "4 ") << "a packaged run shows nothing";
    reg_options.watch_list.clear();
    main_window_set(0);
    os_window_destroy(window);
}

TEST_F(devtools_run, compiler_runs_only_beside_a_source_inside_the_game) {
    temp_folder game, elsewhere;
    game.write("scenario/start.txt", "x");
    game.write("scenario/BrivelCompile.exe", "#!/bin/sh\n");
    game.write("plain/start.txt", "x");
    elsewhere.write("start.txt", "x");
    // This source has a compiler beside it as well. Only its place outside the current folder,
    // which is the game, makes the command be refused.
    elsewhere.write("BrivelCompile.exe", "#!/bin/sh\n");
    scoped_current_folder here(game.path());
    // The command holds resolved paths, so the expected words are built from the real path. The
    // temporary folder itself may be reached through a symbolic link.
    std::string real = os_real_path(game.file("scenario/start.txt"));
    auto command = compiler_command_for(game.file("scenario/start.txt"));
    ASSERT_TRUE(command);
    std::string folder = real.substr(0, real.rfind('/'));
    EXPECT_EQ(command->words,
              (std::vector<std::string>{folder + "/BrivelCompile.exe", "/f", "/t", "/d", "/txt", "/s" + real}));
    EXPECT_EQ(command->folder, folder);
    EXPECT_FALSE(compiler_command_for(game.file("plain/start.txt"))) << "no compiler beside it";
    EXPECT_FALSE(compiler_command_for(elsewhere.file("start.txt"))) << "outside the game";
    EXPECT_FALSE(compiler_command_for(game.file("scenario/none.txt")));
}

// A game whose compiler beside scenario/start.txt is the shell script given, made the current folder.
struct game_with_compiler {
    explicit game_with_compiler(const char* script) {
        game.write("scenario/start.txt", "x");
        compiler(script);
    }
    // Can be called again within a test to replace the script. The file must be executable, or the
    // system refuses to start it.
    void compiler(const char* script) {
        game.write("scenario/BrivelCompile.exe", script);
        ::chmod(game.file("scenario/BrivelCompile.exe").c_str(), 0755);
    }
    // The order of these two members matters: the folder must exist before it is made the current
    // one, and on destruction the old current folder is restored before this one is deleted.
    temp_folder game;
    scoped_current_folder here{game.path()};
};

TEST_F(devtools_run, compile_wait_is_bounded_and_moves_the_clock_by_its_steps) {
    // exec puts sleep in the place of the shell, so there is one process to stop and no child left
    // running.
    game_with_compiler g("#!/bin/sh\nexec sleep 30\n");
    temp_folder& game = g.game;
    compile_time_limit_set(200);
    uint32_t before = os_time_ms();
    // Cleared before each call, so the 1 read afterwards was set by that call.
    compiler_reply_flag = 0;
    compile_and_wait(game.file("scenario/start.txt"));
    // The limit of 200 does not show in os_time_ms: the clock moves only by the wait's own steps,
    // 10 + 50 = 60, however long the compiler really takes.
    EXPECT_EQ(os_time_ms() - before, 60u) << "one 10 ms step and the final 50 ms";
    EXPECT_EQ(compiler_reply_flag, 1) << "a compiler that does not end has failed";

    g.compiler("#!/bin/sh\nexit 0\n");
    compiler_reply_flag = 0;
    compile_and_wait(game.file("scenario/start.txt"));
    EXPECT_EQ(compiler_reply_flag, 1);
}

TEST_F(devtools_run, only_a_development_run_compiles_a_missing_object) {
    // The script leaves a file named "ran" in the folder it is started in. Finding it under
    // scenario also shows that the compiler runs in its own folder.
    game_with_compiler g("#!/bin/sh\ntouch ran\n");
    ASSERT_EQ(add_source_set("scenario", false), 0);
    run_mode = 1;
    // No object file was written, so both loads find nothing. They differ only in run_mode, which
    // decides whether the compiler is tried.
    LoadObject("start");
    EXPECT_FALSE(os_is_file(g.game.file("scenario/ran"))) << "a packaged run never starts the compiler";
    run_mode = 0;
    LoadObject("start");
    EXPECT_TRUE(os_is_file(g.game.file("scenario/ran")));
    vfs_clear();
}

TEST_F(devtools_run, a_dropped_script_is_compiled_in_the_background) {
    game_with_compiler g("#!/bin/sh\nexit 3\n");
    temp_folder& game = g.game;
    game.write("scenario/drop.txt", "x");
    compiler_reply_flag = 1;
    compile_dropped(game.file("scenario/drop.txt"));
    // The flag was 1 before the call, so a 0 shows that the compile was started and its reply is
    // still due. The end of the process is noticed only in devtools_poll.
    EXPECT_EQ(compiler_reply_flag, 0);
    // The compiler is a real process, so the wait uses real time: at most 500 rounds of 10 ms,
    // about 5 seconds. The exit code 3 counts as a reply like any other end.
    for (int i = 0; i < 500 && !compiler_reply_flag; ++i) {
        devtools_poll();
        if (!compiler_reply_flag) ::usleep(10000);
    }
    EXPECT_EQ(compiler_reply_flag, 1) << "the compiler's end is its reply";

    // Packaged runs start nothing.
    run_mode = 1;
    compiler_reply_flag = 1;
    compile_dropped(game.file("scenario/drop.txt"));
    // Still 1: a packaged run returns before the flag is cleared, so nothing is left waiting for a
    // reply that would never come.
    EXPECT_EQ(compiler_reply_flag, 1);
}

}  // namespace

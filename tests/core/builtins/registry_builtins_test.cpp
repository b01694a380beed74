/*
 * Writes and reads registry values through the built-ins, then looks at the store or at the
 * variables that mirror it, such as reg_options, to see that both agree. It also covers options
 * that depend on the run mode.
 */
#include "core/config/registry.h"
#include "core/vm/skip_state.h"
#include "tests/core/builtins/builtin_fixture.h"

namespace {

using registry_builtins = builtin_test;

TEST_F(registry_builtins, values_of_the_programs_key) {
    EXPECT_EQ(call_int("reg_get_int", {"Missing"}), 0);
    EXPECT_EQ(call_int("reg_get_int", {"Missing", 42}), 42);
    EXPECT_EQ(call_int("reg_set_int", {"Level", -7}), 0);
    EXPECT_EQ(call_int("reg_get_int", {"level", 42}), -7);  // names compare without regard to case
    // Reads the store directly, so that a wrong key used by both built-ins alike would be noticed.
    EXPECT_EQ(reg_read_int(reg_global_name(), reg_local_name(), "Level", 0), -7);

    EXPECT_EQ(call_text("reg_get_string$", {"Name"}), "");
    EXPECT_EQ(call_text("reg_get_string$", {"Name", "既定"}), "既定");
    EXPECT_EQ(call_int("reg_write_string", {"Name", "花子"}), 0);
    EXPECT_EQ(call_text("reg_get_string$", {"Name", "既定"}), "花子");
}

TEST_F(registry_builtins, writing_full_screen_fit_applies_it_in_any_case) {
    // Starts from 0, so that the 1 below can only come from the write. One spelling goes through
    // the int call and the other through the text call, which covers both ways of writing.
    reg_options.full_screen_fit = 0;
    call_int("reg_set_int", {"fullscreenfit", 1});
    EXPECT_EQ(reg_options.full_screen_fit, 1);
    call_int("reg_write_string", {"FULLSCREENFIT", "0"});
    EXPECT_EQ(reg_options.full_screen_fit, 0);
    call_int("reg_set_int", {"Other", 1});
    EXPECT_EQ(reg_options.full_screen_fit, 0);
}

TEST_F(registry_builtins, development_options_read_zero_in_a_packaged_run) {
    // All four are switched on first, so a 0 in the packaged run comes from the run mode and not
    // from the option.
    set_reprot_no_voice(1);
    set_reprot_no_pic(1);
    set_log_no_voice(1);
    set_log_no_pic(1);
    const char* names[] = {"option_reprot_no_voice", "option_reprot_no_pic", "option_log_no_voice", "option_log_no_pic"};
    for (const char* name : names) EXPECT_EQ(call_int(name), 0) << name;
    development();
    for (const char* name : names) EXPECT_EQ(call_int(name), 1) << name;
    // Shows that a development run reports the stored option and not simply 1.
    set_log_no_pic(0);
    EXPECT_EQ(call_int("option_log_no_pic"), 0);
}

TEST_F(registry_builtins, fast_mode_flag_and_watch_list) {
    EXPECT_EQ(call_int("fast_mode_flag_set", {1}), 1);
    // The default of -1 can't be mistaken for a stored flag.
    EXPECT_EQ(reg_read_int(reg_global_name(), reg_local_name(), "FastModeFlg_AR", -1), 1);
    EXPECT_EQ(get_fast_mode_already_read(), 1);  // the skip module keeps it too
    EXPECT_EQ(call_int("fast_mode_flag_set", {0}), 0);
    EXPECT_EQ(get_fast_mode_already_read(), 0);

    EXPECT_EQ(call_int("watch_list", {"#a,@b"}), 0);
    EXPECT_EQ(reg_options.watch_list, "#a,@b");
    EXPECT_EQ(reg_value_text(reg_value::WatchList), "#a,@b");
}

}  // namespace

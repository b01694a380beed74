// The command line: the game's folder, the engine's own arguments, help, version and unknown options.
#include "shell/app/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct line_case {
    std::vector<const char*> args;
    command_line_action action;
    const char* folder;
    const char* arguments;
};

TEST(command_line, the_first_argument_that_is_no_option_is_the_game_folder) {
    // A leading slash does not decide the matter: "/games/one" is a folder while "/DEBUG:1234"
    // goes to the engine. An unknown option wins over a later --help.
    const line_case cases[] = {
        {{}, command_line_action::run, "", ""},
        {{"/games/one"}, command_line_action::run, "/games/one", ""},
        {{"/DEBUG:1234", "game"}, command_line_action::run, "game", "/DEBUG:1234"},
        {{"game", "/DEBUG:5", "more"}, command_line_action::run, "game", "/DEBUG:5 more"},
        {{"--help"}, command_line_action::help, "", ""},
        {{"game", "--version"}, command_line_action::version, "game", ""},
        {{"--fullscreen"}, command_line_action::usage_error, "", ""},
        {{"-x", "--help"}, command_line_action::usage_error, "", ""},
        {{"-"}, command_line_action::usage_error, "", ""},
    };
    for (const line_case& c : cases) {
        // The row without arguments has no args[0] to read, so it gets a label of its own.
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        command_line got = command_line_parse(c.args);
        EXPECT_EQ(got.action, c.action);
        if (c.action == command_line_action::usage_error) {
            // Each usage-error row puts the offending option first, so args[0] is the one to be
            // reported. A new row must do the same.
            EXPECT_EQ(got.bad, c.args[0]);
            continue;
        }
        EXPECT_EQ(got.game_folder, c.folder);
        EXPECT_EQ(got.arguments, c.arguments);
    }
}

}  // namespace

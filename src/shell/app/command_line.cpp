/*
 * Reads the arguments from left to right in one pass and holds the usage and version texts. Help,
 * version or an unknown option ends the pass at once, so the first of them decides and later
 * arguments stay unread.
 */
#include "shell/app/command_line.h"

#include <string_view>

const char command_line_usage[] =
    "usage: brivel [GAME_FOLDER] [/DEBUG:N]\n"
    "Plays the game in GAME_FOLDER (the folder of its settings file and data sets), else in the\n"
    "current folder.\n"
    "  --help      show this text and exit\n"
    "  --version   show the version and exit\n"
    "  /DEBUG:N    link the debugger whose window is N\n";

const char command_line_version[] = "brivel 0.1\n";

command_line command_line_parse(std::span<const char* const> args) {
    command_line c;
    for (const char* a : args) {
        // A null argument is read as an empty one.
        std::string_view arg(a ? a : "");
        if (arg == "--help") {
            c.action = command_line_action::help;
            return c;
        }
        if (arg == "--version") {
            c.action = command_line_action::version;
            return c;
        }
        if (arg.starts_with("-")) {
            c.action = command_line_action::usage_error;
            c.bad = std::string(arg);
            return c;
        }
        if (arg.starts_with("/DEBUG:") || arg.starts_with("/debug:")) {
            if (!c.arguments.empty()) c.arguments += ' ';
            c.arguments += arg;
            continue;
        }
        if (c.game_folder.empty()) {
            c.game_folder = std::string(arg);
            continue;
        }
        // The folder is already taken, so "a b c" gives folder "a" and engine arguments "b c".
        if (!c.arguments.empty()) c.arguments += ' ';
        c.arguments += arg;
    }
    return c;
}

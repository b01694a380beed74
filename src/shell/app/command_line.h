// The program's command line, as a player on Linux meets it:
//
//   brivel [GAME_FOLDER] [/DEBUG:N]
//
// The game's folder is the first argument that is not an option (else the current folder). "--help"
// and "--version" print to stdout and end with 0; any other argument beginning with "-" is an unknown
// option: the usage goes to stderr and the program ends with 2. The engine's own arguments
// ("/DEBUG:N") keep their meaning and are handed on as the command line's text.
#pragma once
#include <span>
#include <string>

enum class command_line_action { run, help, version, usage_error };

struct command_line {
    command_line_action action = command_line_action::run;
    std::string game_folder;  // UTF-8 as given; empty: the current folder
    std::string arguments;    // the engine's own arguments, joined by blanks
    std::string bad;          // the unknown option
};

// args without the program's name.
command_line command_line_parse(std::span<const char* const> args);

extern const char command_line_usage[];
extern const char command_line_version[];

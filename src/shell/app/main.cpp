// The program: reads its command line, brings the platform up in the game's folder, then runs the
// start-up and the run cycle of shell/app/startup.h.
#include <cstdio>

#include "platform/os_files.h"
#include "platform/os_init.h"
#include "platform/sjis.h"
#include "shell/app/command_line.h"
#include "shell/app/startup.h"

int main(int argc, char** argv) {
    command_line c = command_line_parse({argv + (argc > 0 ? 1 : 0), std::size_t(argc > 0 ? argc - 1 : 0)});
    switch (c.action) {
        case command_line_action::help: std::fputs(command_line_usage, stdout); return 0;
        case command_line_action::version: std::fputs(command_line_version, stdout); return 0;
        case command_line_action::usage_error:
            std::fprintf(stderr, "brivel: unknown option %s\n%s", c.bad.c_str(), command_line_usage);
            return 2;
        case command_line_action::run: break;
    }
    if (!c.game_folder.empty() && !os_set_current_folder(utf8_to_sjis(c.game_folder))) {
        std::fprintf(stderr, "brivel: the game's folder %s cannot be entered\n", c.game_folder.c_str());
        return 2;
    }
    if (!os_init()) {
        std::fprintf(stderr, "brivel: %s\n", os_init_error());
        return 1;
    }
    program_arguments_set(utf8_to_sjis(c.arguments));
    program_start();
    program_run();
}

// How every tool answers its command line: --help prints the help to standard output and ends with 0
// (doing nothing else); a wrong command line prints what is wrong and the usage to standard error and
// ends with 2.
#pragma once
#include <cstdio>
#include <string>

struct tool_text {
    const char* name;   // "arcpack"
    const char* usage;  // the usage lines, each ending in a newline
    const char* help;   // what follows the usage in --help
};

inline int tool_help(const tool_text& t) {
    std::fputs(t.usage, stdout);
    std::fputs(t.help, stdout);
    return 0;
}

inline int tool_misuse(const tool_text& t, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", t.name, what.c_str());
    std::fputs(t.usage, stderr);
    std::fprintf(stderr, "%s --help tells more.\n", t.name);
    return 2;
}

// brivel_debugger: a small debugger for the runtime's debugger link, driven by a script of commands.
// It listens first; the runtime is then started with /DEBUG:N.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/crc.h"
#include "platform/os_link.h"
#include "platform/sjis.h"
#include "tools/command_line.h"

namespace {

constexpr tool_text text = {
    "brivel_debugger",
    "usage: brivel_debugger [--timeout MS] N SCRIPT\n",
    "\n"
    "Listens as the debugger N (the runtime started with /DEBUG:N finds it), waits for the runtime,\n"
    "then follows SCRIPT, one command a line (blank lines and lines starting with # are skipped):\n"
    "\n"
    "  break NAME LINE   a breakpoint in the object NAME (\"START.BVO\"); those before any other\n"
    "                    command are handed over when the runtime asks for them\n"
    "  clear NAME LINE   removes a breakpoint\n"
    "  continue          lets a stopped runtime go on, then waits for its next stop\n"
    "  step              the same, stopping at the next line of the thread\n"
    "  over              stopping at the next line of the thread not deeper than this one\n"
    "  into              stopping at the next line of the thread deeper than this one\n"
    "  print NAME        the value of a variable (\"#count@GLOBAL\"), with a string's text\n"
    "  local N           local N of the current frame\n"
    "  quit              asks the runtime to end\n"
    "  exit              ends at once, the link dropped\n"
    "\n"
    "Prints every message and report of the runtime as a line: attach, detach, \"stopped NAME LINE\",\n"
    "\"value TYPE SCOPE VALUE\", \"text TEXT\", \"missing NAME\", \"full\" (a breakpoint refused) and\n"
    "hangup. Ends with 0 when the runtime hung up, 1 when it did not come or did not stop within the\n"
    "time limit.\n"
    "\n"
    "  --timeout MS   the longest wait for the runtime and for each stop (default 30000)\n"
    "  --help         prints this text\n",
};

// One parsed script line. Operands that a verb does not take, or that the line leaves out, stay an
// empty name and number 0.
struct command {
    std::string verb;
    std::string name;
    long number = 0;
};

std::vector<command> commands;
// These are the first entries of commands: serve sends them during the handshake and main starts
// its loop after them, so none is sent twice.
std::size_t handshake_breaks = 0;  // the leading break commands
os_link peer = -1;
// Set by serve when a stop report arrives, cleared by main just before it lets the runtime go on.
bool stopped = false;
bool hung_up = false;
// Filled by serve from a value report; main reads them after a print to decide whether to ask for
// the string's text.
uint32_t last_type = 0, last_value = 0;

// Hashes of names are taken over their Shift-JIS bytes. A name that cannot be converted is used
// with its bytes unchanged.
std::string sjis(const std::string& s) { return utf8_to_sjis_strict(s).value_or(s); }

// Flushed line by line, so a program reading the output through a pipe sees each report as it
// happens.
void say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Reads little-endian. It does not check the length: the caller must know that at + 3 lies inside
// b, as serve does by testing exact sizes.
uint32_t word(const std::vector<uint8_t>& b, std::size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Declared early because serve and ask need each other: serve asks during the handshake, and ask
// passes serve on to the link.
std::optional<int64_t> ask(uint32_t id, uint64_t wparam, int64_t lparam);

// The callback for both waiting and sending, so it can run while an ask is still under way. It
// reports through the globals as well as through printed lines.
int64_t serve(const os_link_frame& f) {
    if (f.type == os_link_frame_type::send) {
        if (f.id == 0xA000) say("attach");
        else if (f.id == 0xA001) say("detach");
        else if (f.id == 0xA002) {
            // The breakpoints go out before 0xA003, which closes the handover.
            for (std::size_t i = 0; i < handshake_breaks; ++i) {
                const command& c = commands[i];
                std::optional<int64_t> r = ask(0xA004, crc32_str(sjis(c.name)), c.number);
                // A nonzero reply means the breakpoint was refused; no reply at all prints nothing
                // here, since ask has already noted the hang-up.
                if (r && *r != 0) say("full");
            }
            ask(0xA003, 0, 0);
        }
        return 0;
    }
    if (f.id == 0 && f.bytes.size() == 72) {
        // The name field is 64 bytes and strnlen stops there even if no zero ends it. The line
        // number is the word at 68; bytes 64 to 67 are not read.
        std::string name(reinterpret_cast<const char*>(f.bytes.data()), strnlen(reinterpret_cast<const char*>(f.bytes.data()), 64));
        say("stopped " + sjis_to_utf8(name) + " " + std::to_string(int32_t(word(f.bytes, 68))));
        stopped = true;
    } else if (f.id == 1 && f.bytes.size() == 16) {
        last_type = word(f.bytes, 4);
        last_value = word(f.bytes, 12);
        // The value is printed signed, so 0xFFFFFFFF shows as -1, while last_value keeps the
        // unsigned bits for the follow-up request.
        say("value " + std::to_string(last_type) + " " + std::to_string(word(f.bytes, 8)) + " " +
            std::to_string(int32_t(last_value)));
    } else if (f.id == 2 && !f.bytes.empty()) {
        // The last byte is dropped as the terminator; the test for an empty frame above keeps
        // size() - 1 from wrapping.
        std::string s(reinterpret_cast<const char*>(f.bytes.data()), f.bytes.size() - 1);
        say("text " + sjis_to_utf8(s));
    }
    return 0;
}

std::optional<int64_t> ask(uint32_t id, uint64_t wparam, int64_t lparam) {
    std::optional<int64_t> r = os_link_send(peer, id, wparam, lparam, serve, 10000);
    // A missing reply counts as a hang-up, which makes the next wait_for end without waiting,
    // unless a stop is already noted.
    if (!r) hung_up = true;
    return r;
}

// Serves the runtime until it stops (or, with until_stop false, until it hangs up); false when the
// time ran out.
bool wait_for(bool until_stop, uint32_t timeout_ms) {
    // The limit is counted in passes of 10 rather than read from a clock.
    for (uint32_t waited = 0; waited < timeout_ms; waited += 10) {
        // Tested before the link, so a stop that was reported just before a hang-up still counts.
        if (until_stop && stopped) return true;
        if (hung_up || os_link_broken(peer)) {
            hung_up = true;
            // A hang-up is the wished result for the final wait, but a failure for a wait that
            // needs a stopped runtime.
            return !until_stop;
        }
        os_link_serve(peer, serve, 10);
    }
    return false;
}

bool read_script(const char* path) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    bool leading = true;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        command c;
        // Blank and comment lines are skipped before leading is touched, so they may stand between
        // the handshake breakpoints.
        if (!(words >> c.verb) || c.verb.starts_with("#")) continue;
        if (c.verb == "break" || c.verb == "clear" || c.verb == "print") words >> c.name;
        if (c.verb == "break" || c.verb == "clear" || c.verb == "local") words >> c.number;
        // The first other command ends the run for good; a later break is sent by main when its
        // turn comes.
        if (leading && c.verb == "break") ++handshake_breaks;
        else leading = false;
        commands.push_back(c);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t timeout = 30000;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help") return tool_help(text);
        if (arg == "--timeout") {
            if (i + 1 >= argc) return tool_misuse(text, "--timeout needs a value");
            timeout = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg.starts_with("-")) {
            return tool_misuse(text, "unknown option " + std::string(arg));
        } else {
            rest.emplace_back(arg);
        }
    }
    if (rest.size() != 2) return tool_misuse(text, "the number and the script are needed");
    uint32_t number = uint32_t(std::strtoul(rest[0].c_str(), nullptr, 10));
    // strtoul gives 0 for text that is no number, so such an argument ends here too.
    if (number == 0) return tool_misuse(text, "the number must not be 0");
    if (!read_script(rest[1].c_str())) {
        std::fprintf(stderr, "brivel_debugger: cannot read %s\n", rest[1].c_str());
        return 1;
    }
    int listener = os_link_listen(number);
    if (listener < 0) {
        std::fprintf(stderr, "brivel_debugger: cannot listen as debug-%u\n", unsigned(number));
        return 1;
    }
    // Ready: whoever starts the runtime may wait for this line.
    say("listening");
    peer = os_link_accept(listener, timeout);
    // One runtime is served per run, so the listener is closed whether or not one came.
    os_link_unlisten(listener, number);
    if (peer < 0) {
        std::fprintf(stderr, "brivel_debugger: no runtime came\n");
        return 1;
    }
    for (std::size_t i = handshake_breaks; i < commands.size(); ++i) {
        const command& c = commands[i];
        // Leaves without destructors or a closing message; say has already flushed the output.
        if (c.verb == "exit") _exit(0);
        // Breakpoints can be changed while the runtime is running; the commands below first wait
        // for a stop.
        if (c.verb == "break" || c.verb == "clear") {
            std::optional<int64_t> r = ask(c.verb == "break" ? 0xA004 : 0xA00C, crc32_str(sjis(c.name)), c.number);
            if (r && *r != 0) say(c.verb == "break" ? "full" : "missing " + c.name);
            continue;
        }
        if (!wait_for(true, timeout)) {
            std::fprintf(stderr, "brivel_debugger: the runtime did not stop before \"%s\"\n", c.verb.c_str());
            // A runtime that hung up early is a normal end; only the time limit gives 1.
            return hung_up ? 0 : 1;
        }
        if (c.verb == "continue" || c.verb == "step" || c.verb == "over" || c.verb == "into") {
            uint32_t id = c.verb == "continue" ? 0xA00A : c.verb == "step" ? 0xA008 : c.verb == "over" ? 0xA007 : 0xA009;
            // Cleared before the request: the report of the next stop can come in through serve
            // while ask runs, and clearing afterwards would lose it.
            stopped = false;
            ask(id, 0, 0);
        } else if (c.verb == "print") {
            // The value itself arrives through serve. For type 2, a string, last_value is sent
            // back in a second request that fetches the text.
            std::optional<int64_t> r = ask(0xA00E, crc32_str(sjis(c.name)), 0);
            if (r && *r != 0) say("missing " + c.name);
            else if (r && last_type == 2) ask(0xA00F, last_value, 0);
        } else if (c.verb == "local") {
            ask(0xA011, uint64_t(c.number), 0);
        } else if (c.verb == "quit") {
            ask(0xA00B, 0, 0);
        } else {
            std::fprintf(stderr, "brivel_debugger: unknown command %s\n", c.verb.c_str());
            return 2;
        }
    }
    // With the script used up, the runtime is served until it hangs up by itself or the time runs
    // out.
    bool ended = wait_for(false, timeout);
    if (ended) say("hangup");
    return ended ? 0 : 1;
}

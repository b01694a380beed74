// bvodis: prints a script object (".bvo") in the assembler's text form, as UTF-8.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sjis.h"
#include "tools/bvo_assembler.h"
#include "tools/command_line.h"
#include "tools/engine_builtins.h"
#include "tools/host_files.h"

namespace {

constexpr tool_text text = {
    "bvodis",
    "usage: bvodis [-k KEYFILE] FILE\n",
    "\n"
    "Prints the script object FILE in the assembler's text form, which bvoasm assembles to the same\n"
    "bytes. Built-in calls show the built-in's name, or its id where the engine knows no such built-in.\n"
    "\n"
    "  -k KEYFILE   the 1024-byte object key stream, to show the code of scrambled objects\n"
    "  --help       prints this text\n",
};

}  // namespace

int main(int argc, char** argv) {
    std::string path, key_path;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help") return tool_help(text);
        if (arg == "-k") {
            if (i + 1 >= argc) return tool_misuse(text, "-k needs a value");
            key_path = argv[++i];
        } else if (arg.starts_with("-") && arg.size() > 1) {
            return tool_misuse(text, "unknown option " + std::string(arg));
        } else if (!path.empty()) {
            return tool_misuse(text, "one file at a time");
        } else {
            path = argv[i];
        }
    }
    if (path.empty()) return tool_misuse(text, "a file is needed");

    std::optional<std::vector<uint8_t>> file = host_read_file(path);
    if (!file) {
        std::fprintf(stderr, "bvodis: cannot read %s\n", path.c_str());
        return 1;
    }
    std::optional<std::vector<uint8_t>> key = std::vector<uint8_t>{};
    if (!key_path.empty() && !(key = host_read_file(key_path))) {
        std::fprintf(stderr, "bvodis: cannot read %s\n", key_path.c_str());
        return 1;
    }
    std::vector<builtin_entry> builtins = engine_builtins();
    std::string listing = sjis_to_utf8(bvo_disassemble(*file, *key, builtins));
    std::fwrite(listing.data(), 1, listing.size(), stdout);
    return 0;
}

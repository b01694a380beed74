// bvoasm: assembles a script object (".bvo") from its text form (see bvo_assembler.h).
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
    "bvoasm",
    "usage: bvoasm [-k KEYFILE] [--sjis] -o OUT SOURCE\n",
    "\n"
    "Assembles the script object OUT from the text SOURCE.\n"
    "\n"
    "  -k KEYFILE   the 1024-byte object key stream, for sources that say \".magic scrambled\"\n"
    "  --sjis       SOURCE is Shift-JIS already (by default it is UTF-8 and converted)\n"
    "  -o OUT       the object to write\n"
    "  --help       prints this text\n"
    "\n"
    "A built-in that the engine does not answer is assembled all the same, with a warning naming its\n"
    "line: the program reports such a call when it runs.\n",
};

}  // namespace

int main(int argc, char** argv) {
    std::string output, source_path, key_path;
    bool sjis = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        bool has_value = i + 1 < argc;
        if (arg == "--help") return tool_help(text);
        if ((arg == "-o" || arg == "-k") && !has_value) return tool_misuse(text, std::string(arg) + " needs a value");
        if (arg == "-o") output = argv[++i];
        else if (arg == "-k") key_path = argv[++i];
        else if (arg == "--sjis") sjis = true;
        else if (arg.starts_with("-") && arg.size() > 1) return tool_misuse(text, "unknown option " + std::string(arg));
        else if (!source_path.empty()) return tool_misuse(text, "one source at a time");
        else source_path = argv[i];
    }
    if (output.empty() || source_path.empty()) return tool_misuse(text, "a source and -o OUT are needed");

    std::optional<std::vector<uint8_t>> source_bytes = host_read_file(source_path);
    if (!source_bytes) {
        std::fprintf(stderr, "bvoasm: cannot read %s\n", source_path.c_str());
        return 1;
    }
    std::optional<std::vector<uint8_t>> key = std::vector<uint8_t>{};
    if (!key_path.empty() && !(key = host_read_file(key_path))) {
        std::fprintf(stderr, "bvoasm: cannot read %s\n", key_path.c_str());
        return 1;
    }
    std::string source(source_bytes->begin(), source_bytes->end());
    if (!sjis) {
        std::optional<std::string> converted = utf8_to_sjis_strict(source);
        if (!converted) {
            std::fprintf(stderr, "bvoasm: %s is not UTF-8 text that Shift-JIS can hold\n", source_path.c_str());
            return 1;
        }
        source = std::move(*converted);
    }
    std::vector<builtin_entry> builtins = engine_builtins();
    bvo_assembly result = bvo_assemble(source, *key, builtins);
    for (const std::string& w : result.warnings)
        std::fprintf(stderr, "%s: warning: %s\n", source_path.c_str(), sjis_to_utf8(w).c_str());
    if (!result.ok) {
        std::fprintf(stderr, "%s: %s\n", source_path.c_str(), sjis_to_utf8(result.error).c_str());
        return 1;
    }
    if (!host_write_file(output, result.file)) {
        std::fprintf(stderr, "bvoasm: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}

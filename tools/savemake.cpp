// savemake: writes a save file or a system data file from a readable description (save_writer.h),
// so that tests hold the engine's files against bytes made without the engine's writer.
#include <string>
#include <string_view>

#include "tools/command_line.h"
#include "tools/host_files.h"
#include "tools/save_writer.h"

namespace {

// The statement list repeats the grammar in save_writer.h, so a new statement has to be added in
// both places.
constexpr tool_text text = {
    "savemake",
    "usage: savemake -o OUT DESCRIPTION\n",
    "\n"
    "Writes the save file or system data file that DESCRIPTION describes.\n"
    "\n"
    "  -o OUT         the file to write\n"
    "  --help         prints this text\n"
    "\n"
    "DESCRIPTION holds one statement a line:\n"
    "  kind save|system, title \"T\", window_flag N, audio OFFSET BYTE, backlog \"T\",\n"
    "  thumbnail W H B G R, frame OBJECT IP BASE TOP [DISCARD LINE DECIDE CANCEL SKIP BREAK RETURN],\n"
    "  seen NAME, var save|local|stack|system NAME TYPE VALUE... [@LABEL]\n"
    "  with TYPE int, float, string, int[], float[], string[] (D1 D2 D3 then the elements) or\n"
    "  ref @LABEL.\n",
};

}  // namespace

// Returns 0 once the file is written and 1 when reading, building or writing fails; wrong
// arguments return what tool_misuse gives.
int main(int argc, char** argv) {
    std::string out, in;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--help") return tool_help(text);
        if (a == "-o") {
            if (i + 1 >= argc) return tool_misuse(text, "-o needs a value");
            // The next argument is taken as it is, even if it starts with "-". A repeated -o
            // replaces the earlier path.
            out = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            return tool_misuse(text, "unknown option " + std::string(a));
        } else if (in.empty()) {
            in = std::string(a);
        } else {
            return tool_misuse(text, "one description only");
        }
    }
    if (out.empty() || in.empty()) return tool_misuse(text, "needs -o OUT and a DESCRIPTION");
    std::optional<std::vector<uint8_t>> source = host_read_file(in);
    if (!source) {
        std::fprintf(stderr, "savemake: cannot read %s\n", in.c_str());
        return 1;
    }
    std::string error;
    // The builder gets a view of the bytes in source, so source has to outlive the call.
    std::optional<std::vector<uint8_t>> file =
        save_description_build({reinterpret_cast<const char*>(source->data()), source->size()}, error);
    if (!file) {
        std::fprintf(stderr, "savemake: %s: %s\n", in.c_str(), error.c_str());
        return 1;
    }
    // The output is opened only after the whole description was accepted, so a mistake in it
    // leaves an existing file untouched.
    if (!host_write_file(out, *file)) {
        std::fprintf(stderr, "savemake: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

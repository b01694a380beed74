// brivel_compile: a script compiler for development runs, called the way the runtime calls the
// game's compiler: assembles the source (the assembler's text, see bvo_assembler.h) into the object
// folder "obj" beside it.
#include <sys/stat.h>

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
    "brivel_compile",
    "usage: brivel_compile [/f] [/t] [/d] [/txt] /sSOURCE\n",
    "\n"
    "Assembles the script SOURCE (the assembler's text, UTF-8 or Shift-JIS) into obj/NAME.bvo in the\n"
    "folder of SOURCE, NAME being its file name without extension. Ends with 0 when the object was\n"
    "written, 1 when the source cannot be read or assembled (the errors on standard error).\n"
    "\n"
    "  /f /t /d /txt   accepted and ignored, as the runtime passes them\n"
    "  /sSOURCE        the source, its path written directly after /s\n"
    "  --help          prints this text\n"
    "\n"
    "Put it beside the sources as BrivelCompile.exe, and a development run compiles missing and\n"
    "stale scripts with it.\n",
};

}  // namespace

// Nothing is written until the source has been read and assembled, so a failure before that leaves
// an earlier object file as it was.
int main(int argc, char** argv) {
    std::string source_path;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help") return tool_help(text);
        // The path is whatever follows the two letters, and the last /s given wins. A bare "/s"
        // leaves the path empty and is refused after the loop.
        if (arg.starts_with("/s")) source_path = std::string(arg.substr(2));
        else if (arg != "/f" && arg != "/t" && arg != "/d" && arg != "/txt")
            return tool_misuse(text, "unknown argument " + std::string(arg));
    }
    if (source_path.empty()) return tool_misuse(text, "a source after /s is needed");

    std::optional<std::vector<uint8_t>> bytes = host_read_file(source_path);
    if (!bytes) {
        std::fprintf(stderr, "brivel_compile: cannot read %s\n", source_path.c_str());
        return 1;
    }
    std::string source(bytes->begin(), bytes->end());
    // When the strict conversion fails, the bytes stay as they are and are taken for Shift-JIS.
    if (std::optional<std::string> sjis = utf8_to_sjis_strict(source)) source = std::move(*sjis);
    bvo_assembly result = bvo_assemble(source, {}, engine_builtins());
    if (!result.ok) {
        std::fprintf(stderr, "%s: %s\n", source_path.c_str(), sjis_to_utf8(result.error).c_str());
        return 1;
    }
    std::size_t slash = source_path.rfind('/');
    // The slash stays with the folder, so the file name begins right at folder.size(). For
    // "scr/a.b.txt" the folder is "scr/", the name "a.b" and the output "scr/obj/a.b.bvo". Without
    // a slash the folder is empty and "obj" lies in the current folder.
    std::string folder = slash == std::string::npos ? std::string() : source_path.substr(0, slash + 1);
    std::string file = source_path.substr(folder.size());
    // The dot is looked for in the file name alone, so that one in a folder name, as in
    // "v1.2/main", does not cut the path.
    std::size_t dot = file.rfind('.');
    std::string name = dot == std::string::npos ? file : file.substr(0, dot);
    // The result of mkdir is not looked at, because the folder usually exists from an earlier run;
    // if it could not be made, writing the object fails below.
    std::string objects = folder + "obj";
    ::mkdir(objects.c_str(), 0755);
    std::string output = objects + "/" + name + ".bvo";
    if (!host_write_file(output, result.file)) {
        std::fprintf(stderr, "brivel_compile: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}

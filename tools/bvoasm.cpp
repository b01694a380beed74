// bvoasm: assembles a script object (".bvo") from its text form (see bvo_assembler.h).
//
//   bvoasm [-k KEYFILE] [--sjis] -o OUT SOURCE
//
//   -k KEYFILE   the 1024-byte object key stream, for sources that say ".magic scrambled"
//   --sjis       the source is Shift-JIS already (by default it is UTF-8 and converted)
//   -o OUT       the object to write
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sjis.h"
#include "tools/bvo_assembler.h"

namespace {

int usage() {
    std::fputs("usage: bvoasm [-k KEYFILE] [--sjis] -o OUT SOURCE\n", stderr);
    return 2;
}

bool read_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string output, source_path, key_path;
    bool sjis = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "-o" && i + 1 < argc) output = argv[++i];
        else if (arg == "-k" && i + 1 < argc) key_path = argv[++i];
        else if (arg == "--sjis") sjis = true;
        else if (!arg.empty() && arg[0] != '-' && source_path.empty()) source_path = argv[i];
        else return usage();
    }
    if (output.empty() || source_path.empty()) return usage();

    std::string source, key;
    if (!read_file(source_path, source)) {
        std::fprintf(stderr, "bvoasm: cannot read %s\n", source_path.c_str());
        return 1;
    }
    if (!key_path.empty() && !read_file(key_path, key)) {
        std::fprintf(stderr, "bvoasm: cannot read %s\n", key_path.c_str());
        return 1;
    }
    if (!sjis) {
        std::optional<std::string> converted = utf8_to_sjis_strict(source);
        if (!converted) {
            std::fprintf(stderr, "bvoasm: %s is not UTF-8 text that Shift-JIS can hold\n", source_path.c_str());
            return 1;
        }
        source = std::move(*converted);
    }
    bvo_assembly result = bvo_assemble(
        source, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(key.data()), key.size()));
    if (!result.ok) {
        std::fprintf(stderr, "%s: %s\n", source_path.c_str(), sjis_to_utf8(result.error).c_str());
        return 1;
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(result.file.data()), std::streamsize(result.file.size()));
    if (!out) {
        std::fprintf(stderr, "bvoasm: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}

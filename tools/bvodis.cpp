// bvodis: prints a script object (".bvo") in the assembler's text form, as UTF-8.
//
//   bvodis [-k KEYFILE] FILE
//
//   -k KEYFILE   the 1024-byte object key stream, to show the code of scrambled objects
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/sjis.h"
#include "tools/bvo_assembler.h"

namespace {

bool read_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::span<const uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

}  // namespace

int main(int argc, char** argv) {
    std::string path, key_path;
    bool bad = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "-k" && i + 1 < argc) key_path = argv[++i];
        else if (!arg.empty() && arg[0] != '-' && path.empty()) path = argv[i];
        else bad = true;
    }
    if (bad || path.empty()) {
        std::fputs("usage: bvodis [-k KEYFILE] FILE\n", stderr);
        return 2;
    }
    std::string file, key;
    if (!read_file(path, file) || (!key_path.empty() && !read_file(key_path, key))) {
        std::fprintf(stderr, "bvodis: cannot read %s\n", path.c_str());
        return 1;
    }
    std::string text = sjis_to_utf8(bvo_disassemble(bytes_of(file), bytes_of(key)));
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

// arcpack: packs files into an archive (".arc"), sound or damaged on request.
//
//   arcpack -v VERSION -o OUT [damage...] FILE...
//
//   -v 1|2|3       index version (default 2)
//   -o OUT         the archive to write
//   FILE           a file to pack under its own bare name; NAME=FILE packs it under NAME
//   damage flags, so that tests can make every failure of the reader:
//   --truncate N   cut N bytes off the end
//   --append N     add N zero bytes at the end
//   --count N      write N as the file count
//   --bad-magic    an unknown magic
//   --unsorted     records in descending key order
//
// Host paths and names are UTF-8 on the command line; names are stored and keyed as Shift-JIS.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sjis.h"
#include "tools/archive_writer.h"

namespace {

int usage() {
    std::fputs(
        "usage: arcpack -v 1|2|3 -o OUT [--truncate N] [--append N] [--count N] [--bad-magic] "
        "[--unsorted] [NAME=]FILE...\n",
        stderr);
    return 2;
}

bool read_number(const char* text, uint64_t& out) {
    char* end = nullptr;
    out = std::strtoull(text, &end, 10);
    return end && end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    int version = 2;
    std::string output;
    archive_damage damage;
    std::vector<archive_member> members;

    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        bool has_value = i + 1 < argc;
        uint64_t n = 0;
        if (arg == "-v" && has_value) {
            if (!read_number(argv[++i], n) || n < 1 || n > 3) return usage();
            version = int(n);
        } else if (arg == "-o" && has_value) {
            output = argv[++i];
        } else if (arg == "--truncate" && has_value) {
            if (!read_number(argv[++i], damage.truncate)) return usage();
        } else if (arg == "--append" && has_value) {
            if (!read_number(argv[++i], damage.append)) return usage();
        } else if (arg == "--count" && has_value) {
            if (!read_number(argv[++i], n) || n > 0xFFFFFFFFu) return usage();
            damage.count = uint32_t(n);
        } else if (arg == "--bad-magic") {
            damage.bad_magic = true;
        } else if (arg == "--unsorted") {
            damage.unsorted = true;
        } else if (arg.starts_with("-")) {
            return usage();
        } else {
            std::string path(arg), name;
            if (std::size_t eq = arg.find('='); eq != std::string_view::npos) {
                name = std::string(arg.substr(0, eq));
                path = std::string(arg.substr(eq + 1));
            } else {
                std::size_t slash = path.find_last_of('/');
                name = slash == std::string::npos ? path : path.substr(slash + 1);
            }
            std::ifstream in(path, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "arcpack: cannot read %s\n", path.c_str());
                return 1;
            }
            members.push_back({utf8_to_sjis(name), std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})});
        }
    }
    if (output.empty() || members.empty()) return usage();

    std::vector<uint8_t> bytes = archive_write(version, members, damage);
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "arcpack: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}

// arcpack: packs files into an archive (".arc"), sound or damaged on request; lists and extracts one.
//
// Host paths and names are UTF-8 on the command line; names are stored and keyed as Shift-JIS.
//
// A folder is packed as the program serves a folder set of the same files: every file under its own
// name, the files of subfolders too, each name preceded by the text inside every "[...]" of its
// subfolders' names below the packed folder (001.png in "[ev01_]" becomes ev01_001.png), and whatever
// the folder scan passes over left out: hidden entries (names beginning with "."), subfolders named
// "debuginfo" or "mdb" or holding "backup", and files ending in ".lnk", ".exe", ".com", ".dll", ".log",
// ".sue", ".vix", ".mdb", ".bvh", ".db" or ".bat". The packed folder's own name adds nothing: the
// archive stands in for it under the archive's name.
//
// An archive finds a member by the key of its lower-cased name, so two members of one name, or two
// names with one key, are refused rather than packed where only one of them could ever be found.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/files/archive_index.h"
#include "core/files/vfs.h"
#include "platform/sjis.h"
#include "tools/archive_writer.h"
#include "tools/command_line.h"
#include "tools/host_files.h"

namespace fs = std::filesystem;

namespace {

constexpr tool_text text = {
    "arcpack",
    "usage: arcpack [-v 1|2|3] -o OUT [damage...] MEMBER...\n"
    "       arcpack -l ARCHIVE [NAME...]\n"
    "       arcpack -x ARCHIVE -o FOLDER [NAME...]\n",
    "\n"
    "Packs an archive, or lists or extracts the members of one.\n"
    "\n"
    "  -v 1|2|3       index version (default 2); versions 1 and 2 key names by a 32-bit CRC,\n"
    "                 version 3 by a 64-bit one\n"
    "  -o OUT         the archive to write (with -x: the folder to extract into)\n"
    "  MEMBER         FILE: packed under its own name; NAME=FILE: packed under NAME;\n"
    "                 FOLDER: its files as the program serves them from a folder set (the files of\n"
    "                 subfolders too, each name preceded by the text inside every \"[...]\" of its\n"
    "                 subfolders' names; hidden entries, \"debuginfo\", \"mdb\" and \"backup\" folders\n"
    "                 and .lnk .exe .com .dll .log .sue .vix .mdb .bvh .db .bat files left out)\n"
    "  -l ARCHIVE     lists every member, in index order: its name (or its key, when no NAME\n"
    "                 given has it), its offset and its size\n"
    "  -x ARCHIVE     writes every member (or only the NAMEs) into FOLDER, under its name or key\n"
    "  NAME           a member's name: an archive keeps only keys, so names are given to be found\n"
    "  --help         prints this text\n"
    "\n"
    "Two members of one name (ignoring case), or two names with one key, are refused.\n"
    "\n"
    "Damage, so that tests can make every failure of the reader:\n"
    "  --truncate N   cut N bytes off the end\n"
    "  --append N     add N zero bytes at the end\n"
    "  --count N      write N as the file count\n"
    "  --bad-magic    an unknown magic\n"
    "  --unsorted     records in descending key order\n",
};

bool read_number(const char* digits, uint64_t& out) {
    char* end = nullptr;
    out = std::strtoull(digits, &end, 10);
    return end && end != digits && *end == '\0' && digits[0] != '-';
}

// A member to pack and where its bytes came from, for messages.
struct packed {
    std::vector<archive_member> members;
    std::vector<std::string> sources;
};

// ---- folders, as a folder set sees them ----

// Deeper folders are not packed, as they are not scanned.
constexpr int deepest_folder = 64;

// below: the subfolder names from the packed folder down to this one (Shift-JIS); active: the real
// paths of the folders being scanned, so that a link back up is not followed.
bool pack_folder(const fs::path& folder, const std::string& below, int depth, std::vector<fs::path>& active,
                 packed& out) {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(folder, ec);
    if (std::find(active.begin(), active.end(), real) != active.end()) return true;
    active.push_back(real);

    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    if (ec) {
        std::fprintf(stderr, "arcpack: cannot list %s\n", folder.string().c_str());
        return false;
    }
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });

    std::string prefix = folder_scan_key_prefix(below);
    for (const fs::directory_entry& e : entries) {
        std::string host_name = e.path().filename().string();
        if (host_name.starts_with('.')) continue;
        std::optional<std::string> name = utf8_to_sjis_strict(host_name);
        if (!name) {
            std::fprintf(stderr, "arcpack: %s: Shift-JIS cannot hold this name\n", e.path().string().c_str());
            return false;
        }
        // A name holding "\" cannot be a path of the program's.
        if (sjis_find_char(*name, '\\') != std::string::npos) continue;
        if (e.is_directory(ec)) {
            if (folder_scan_skips_folder(*name) || depth + 1 > deepest_folder) continue;
            if (!pack_folder(e.path(), below + "\\" + *name, depth + 1, active, out)) return false;
        } else if (e.is_regular_file(ec) && !folder_scan_skips_file(*name)) {
            std::optional<std::vector<uint8_t>> bytes = host_read_file(e.path().string());
            if (!bytes) {
                std::fprintf(stderr, "arcpack: cannot read %s\n", e.path().string().c_str());
                return false;
            }
            out.members.push_back({prefix + *name, std::move(*bytes)});
            out.sources.push_back(e.path().string());
        }
    }
    active.pop_back();
    return true;
}

// FILE, NAME=FILE or FOLDER.
bool add_member(std::string_view arg, packed& out) {
    std::string path(arg);
    std::optional<std::string> name;
    std::error_code ec;
    if (std::size_t eq = arg.find('='); eq != std::string_view::npos && !fs::exists(path, ec)) {
        name = std::string(arg.substr(0, eq));
        path = std::string(arg.substr(eq + 1));
    }
    if (name && fs::is_directory(path, ec)) {
        std::fprintf(stderr, "arcpack: %s is a folder: its files keep their own names\n", path.c_str());
        return false;
    }
    if (fs::is_directory(path, ec)) {
        std::vector<fs::path> active;
        std::size_t before = out.members.size();
        if (!pack_folder(path, "", 0, active, out)) return false;
        if (out.members.size() == before) {
            std::fprintf(stderr, "arcpack: %s holds no file to pack\n", path.c_str());
            return false;
        }
        return true;
    }
    std::optional<std::vector<uint8_t>> bytes = host_read_file(path);
    if (!bytes) {
        std::fprintf(stderr, "arcpack: cannot read %s\n", path.c_str());
        return false;
    }
    std::string host_name = name ? *name : fs::path(path).filename().string();
    std::optional<std::string> sjis = utf8_to_sjis_strict(host_name);
    if (!sjis || sjis->empty()) {
        std::fprintf(stderr, "arcpack: %s is no name for a member\n", host_name.c_str());
        return false;
    }
    out.members.push_back({std::move(*sjis), std::move(*bytes)});
    out.sources.push_back(path);
    return true;
}

std::string key_text(int version, uint64_t key) {
    char b[24];
    if (version == 3)
        std::snprintf(b, sizeof b, "0x%016" PRIX64, key);
    else
        std::snprintf(b, sizeof b, "0x%08" PRIX32, uint32_t(key));
    return b;
}

int pack(int version, const std::string& output, const archive_damage& damage, const packed& in) {
    if (std::optional<archive_clash> c = archive_find_clash(version, in.members)) {
        std::string a = sjis_to_utf8(archive_key_text(in.members[c->first].name));
        std::string b = sjis_to_utf8(archive_key_text(in.members[c->second].name));
        const char* first = in.sources[c->first].c_str();
        const char* second = in.sources[c->second].c_str();
        if (c->same_name)
            std::fprintf(stderr, "arcpack: two members named %s (%s and %s)\n", a.c_str(), first, second);
        else
            std::fprintf(stderr, "arcpack: %s (%s) and %s (%s) have one key, %s, in a version-%d archive: rename one%s\n",
                         a.c_str(), first, b.c_str(), second, key_text(version, c->key).c_str(), version,
                         version < 3 ? " or pack version 3" : "");
        return 1;
    }
    uint64_t size = archive_header_size + (in.members.size() + (version == 1)) * archive_record_size(version);
    for (const archive_member& m : in.members) size += m.bytes.size();
    if (size > archive_max_size) {
        std::fprintf(stderr, "arcpack: the archive would be %" PRIu64 " bytes; an archive is smaller than 2 GiB\n", size);
        return 1;
    }
    if (!host_write_file(output, archive_write(version, in.members, damage))) {
        std::fprintf(stderr, "arcpack: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}

// One member of an archive as it is listed and extracted.
struct listed {
    uint64_t key;
    uint32_t offset, size;
    std::string name;  // UTF-8: a name given for its key, or the key's text
};

// The members of an archive in index order, named from names (UTF-8); none after a message.
// only_named: the members that names name, and no others.
std::optional<std::vector<listed>> read_members(const std::string& path, std::span<const uint8_t> file,
                                                const std::vector<std::string>& names, bool only_named) {
    std::optional<archive_index> index = archive_read(file);
    if (!index) {
        std::fprintf(stderr, "arcpack: %s is damaged or no archive\n", path.c_str());
        return std::nullopt;
    }
    std::vector<listed> all;
    for (const archive_entry32& e : index->index32) all.push_back({e.key, e.offset, e.size, {}});
    for (const archive_entry64& e : index->index64) all.push_back({e.key, e.offset, e.size, {}});

    std::map<uint64_t, std::string> by_key;  // the first name given for each key
    for (const std::string& n : names) {
        std::optional<std::string> sjis = utf8_to_sjis_strict(n);
        uint64_t key = sjis ? archive_member_key(index->version, *sjis) : 0;
        bool held = sjis && std::any_of(all.begin(), all.end(), [&](const listed& m) { return m.key == key; });
        if (!held) {
            std::fprintf(stderr, "arcpack: %s holds no member named %s\n", path.c_str(), n.c_str());
            return std::nullopt;
        }
        by_key.emplace(key, fs::path(n).filename().string());
    }
    std::vector<listed> out;
    for (listed& m : all) {
        auto it = by_key.find(m.key);
        if (only_named && it == by_key.end()) continue;
        m.name = it != by_key.end() ? it->second : key_text(index->version, m.key);
        out.push_back(std::move(m));
    }
    return out;
}

std::optional<std::vector<uint8_t>> read_archive(const std::string& path) {
    std::optional<std::vector<uint8_t>> file = host_read_file(path);
    if (!file) std::fprintf(stderr, "arcpack: cannot read %s\n", path.c_str());
    return file;
}

int list(const std::string& path, const std::vector<std::string>& names) {
    std::optional<std::vector<uint8_t>> file = read_archive(path);
    if (!file) return 1;
    std::optional<std::vector<listed>> members = read_members(path, *file, names, false);
    if (!members) return 1;
    for (const listed& m : *members) std::printf("%s %" PRIu32 " %" PRIu32 "\n", m.name.c_str(), m.offset, m.size);
    return 0;
}

int extract(const std::string& path, const std::string& folder, const std::vector<std::string>& names) {
    std::optional<std::vector<uint8_t>> file = read_archive(path);
    if (!file) return 1;
    std::optional<std::vector<listed>> members = read_members(path, *file, names, !names.empty());
    if (!members) return 1;
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (const listed& m : *members) {
        std::string out = (fs::path(folder) / m.name).string();
        std::span<const uint8_t> bytes = std::span<const uint8_t>(*file).subspan(m.offset, m.size);
        if (!host_write_file(out, bytes)) {
            std::fprintf(stderr, "arcpack: cannot write %s\n", out.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    enum class mode { pack, list, extract } what = mode::pack;
    int version = 2;
    std::string output, archive;
    archive_damage damage;
    bool pack_only = false;  // an option that only packing takes was given
    std::vector<std::string> operands;

    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help") return tool_help(text);
        bool takes_value = arg == "-v" || arg == "-o" || arg == "-l" || arg == "-x" || arg == "--truncate" ||
                           arg == "--append" || arg == "--count";
        if (takes_value && i + 1 >= argc) return tool_misuse(text, std::string(arg) + " needs a value");
        uint64_t n = 0;
        if (arg == "-v") {
            if (!read_number(argv[++i], n) || n < 1 || n > 3) return tool_misuse(text, "the version is 1, 2 or 3");
            version = int(n);
            pack_only = true;
        } else if (arg == "-o") {
            output = argv[++i];
        } else if (arg == "-l" || arg == "-x") {
            if (what != mode::pack) return tool_misuse(text, "one of -l and -x at a time");
            what = arg == "-l" ? mode::list : mode::extract;
            archive = argv[++i];
        } else if (arg == "--truncate" || arg == "--append" || arg == "--count") {
            if (!read_number(argv[++i], n) || (arg == "--count" && n > 0xFFFFFFFFu))
                return tool_misuse(text, std::string(arg) + " takes a number");
            if (arg == "--truncate") damage.truncate = n;
            else if (arg == "--append") damage.append = n;
            else damage.count = uint32_t(n);
            pack_only = true;
        } else if (arg == "--bad-magic" || arg == "--unsorted") {
            (arg == "--bad-magic" ? damage.bad_magic : damage.unsorted) = true;
            pack_only = true;
        } else if (arg.starts_with("-") && arg.size() > 1) {
            return tool_misuse(text, "unknown option " + std::string(arg));
        } else {
            operands.emplace_back(arg);
        }
    }

    switch (what) {
    case mode::list:
        if (pack_only || !output.empty()) return tool_misuse(text, "-l takes names only");
        return list(archive, operands);
    case mode::extract:
        if (pack_only) return tool_misuse(text, "-x takes -o FOLDER and names only");
        if (output.empty()) return tool_misuse(text, "-x needs -o FOLDER");
        return extract(archive, output, operands);
    case mode::pack: break;
    }
    if (output.empty() || operands.empty()) return tool_misuse(text, "-o OUT and at least one member are needed");
    packed in;
    for (const std::string& m : operands)
        if (!add_member(m, in)) return 1;
    return pack(version, output, damage, in);
}

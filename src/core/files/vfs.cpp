// Source sets, their registration and scans, and the lookups through them.
#include "core/files/vfs.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <list>
#include <unordered_map>
#include <vector>

#include "core/diag/format_text.h"
#include "core/diag/main_window.h"
#include "core/diag/message_box.h"
#include "core/files/archive_index.h"
#include "core/files/crc.h"
#include "core/files/scramble.h"
#include "platform/os_files.h"
#include "platform/os_process.h"
#include "platform/sjis.h"

namespace {

// Files never served from a folder set (compared without regard to case).
constexpr std::array<std::string_view, 11> skipped_extensions = {
    ".lnk", ".exe", ".com", ".dll", ".log", ".sue", ".vix", ".mdb", ".bvh", ".db", ".bat",
};

// Deeper folders are not scanned.
constexpr int max_scan_depth = 64;

}  // namespace

// One file found by a folder scan.
struct folder_entry {
    uint64_t key;           // crc64_str of the key text
    std::string file_name;  // as found on disk (Shift-JIS)
    uint32_t folder;        // index into the set's folders
};

struct source_set {
    std::string path;      // archive: its absolute path; folder: the absolute folder path + "\"
    std::string set_name;  // as registered, compared without regard to case
    std::array<uint8_t, archive_header_size> header{};  // zero for a folder
    std::vector<archive_entry32> index32;               // archive32 only
    std::vector<archive_entry64> index64;               // archive64 only
    std::vector<folder_entry> files;                    // folder only
    std::vector<std::string> folders;                   // absolute paths (no trailing separator), shared by entries
    bool sound_only = false;
    source_kind kind = source_kind::folder;
};

namespace {

// Registration order; nodes stay to the end of the run, so pointers to them stay valid.
std::list<source_set> source_sets;
std::string base_folder;

// ---- text helpers (Shift-JIS: every search steps by characters) ----

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Offset just after the last "\" or "/", 0 when there is none.
std::size_t file_part_start(std::string_view s) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = sjis_char_len(s, i);
        if (n == 1 && is_separator(s[i])) start = i + 1;
        i += n;
    }
    return start;
}

// The text from the last "." of a file name, empty when it has none.
std::string_view extension_of(std::string_view file) {
    std::size_t dot = sjis_find_last_char(file, '.');
    return dot == std::string_view::npos ? std::string_view() : file.substr(dot);
}

bool ends_with_separator(std::string_view s) {
    std::size_t last = 0;
    bool any = false;
    for (std::size_t i = 0; i < s.size();) {
        last = i;
        any = true;
        i += sjis_char_len(s, i);
    }
    return any && is_separator(s[last]) && sjis_char_len(s, last) == 1;
}

// Whether needle (ASCII) occurs in hay starting on a character boundary.
bool contains_text(std::string_view hay, std::string_view needle) {
    for (std::size_t i = 0; i + needle.size() <= hay.size(); i += sjis_char_len(hay, i))
        if (hay.substr(i, needle.size()) == needle) return true;
    return false;
}

// The text inside every "[...]" of a path, left to right.
std::string bracket_text(std::string_view path) {
    std::string out;
    std::size_t i = 0;
    while (true) {
        std::size_t open = sjis_find_char(path, '[', i);
        if (open == std::string_view::npos) break;
        std::size_t close = sjis_find_char(path, ']', open + 1);
        if (close == std::string_view::npos) break;
        out.append(path.substr(open + 1, close - open - 1));
        i = close + 1;
    }
    return out;
}

bool is_absolute(std::string_view path) { return !path.empty() && is_separator(path[0]); }

std::string absolute_path(std::string_view path) {
    if (is_absolute(path)) return std::string(path);
    return os_current_folder() + "\\" + std::string(path);
}

bool is_sound_name(std::string_view file) {
    std::string_view ext = extension_of(file);
    return sjis_iequal(ext, ".ogg") || sjis_iequal(ext, ".wav");
}

source_set* find_set(std::string_view name) {
    for (source_set& s : source_sets)
        if (sjis_iequal(s.set_name, name)) return &s;
    return nullptr;
}

void empty_tables(source_set& s) {
    s.index32 = {};
    s.index64 = {};
    s.files = {};
    s.folders = {};
}

// ---- archives ----

[[noreturn]] void archive_damaged(std::string_view set_name) {
    std::string name(set_name);
    error_box_text(format_text("ファイル[%s]が破損しています。再インストールしてください", name.c_str()).c_str());
    os_exit(-1);
}

// Reads an archive's index into the set; false when the archive is damaged.
bool read_archive(std::FILE* f, source_set& out) {
    if (std::fseek(f, 0, SEEK_END) != 0) return false;
    long end = std::ftell(f);
    if (end < 0 || std::fseek(f, 0, SEEK_SET) != 0) return false;
    uint64_t file_size = uint64_t(end);

    std::array<uint8_t, archive_header_size> header{};
    if (std::fread(header.data(), 1, header.size(), f) != header.size()) return false;
    std::optional<archive_layout> layout = archive_read_header(header, file_size);
    if (!layout) return false;
    std::vector<uint8_t> bytes(std::size_t(layout->index_size));
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) return false;
    std::optional<archive_index> index = archive_read_index(*layout, bytes, file_size);
    if (!index) return false;

    out.header = index->header;
    out.index32 = std::move(index->index32);
    out.index64 = std::move(index->index64);
    out.kind = index->version == 3 ? source_kind::archive64 : source_kind::archive32;
    return true;
}

// ---- folder scans ----

struct scan_state {
    source_set& set;
    std::unordered_multimap<uint64_t, uint32_t> seen;  // key -> entry, for the duplicate test
    std::vector<std::string> active;                   // real paths of the folders being scanned
};

std::string real_path(const std::string& engine_path) {
    std::string real = os_real_path(engine_path);
    return real.empty() ? engine_path : real;
}

bool skipped_folder(std::string_view name) {
    if (name.empty() || name.back() == '.') return true;
    std::string lower = sjis_lower(name);
    return lower == "debuginfo" || lower == "mdb" || contains_text(lower, "backup");
}

bool skipped_file(std::string_view name) {
    std::string_view ext = extension_of(name);
    if (ext.empty()) return false;
    for (std::string_view s : skipped_extensions)
        if (sjis_iequal(ext, s)) return true;
    return false;
}

// folder: absolute engine path; key_path: the same below the folder that holds the set, whose
// "[...]" parts begin every key.
void scan_folder(scan_state& st, const std::string& folder, const std::string& key_path, int depth) {
    std::string real = real_path(folder);
    for (const std::string& a : st.active)
        if (a == real) return;
    st.active.push_back(real);

    uint32_t folder_index = uint32_t(st.set.folders.size());
    st.set.folders.push_back(folder);
    std::string prefix = bracket_text(key_path);

    for (const os_folder_entry& e : os_list_folder(folder)) {
        // A name holding "\" cannot be written as an engine path.
        if (e.hidden || sjis_find_char(e.name, '\\') != std::string::npos) continue;
        if (e.is_folder) {
            if (skipped_folder(e.name) || depth + 1 > max_scan_depth) continue;
            scan_folder(st, folder + "\\" + e.name, key_path + "\\" + e.name, depth + 1);
            continue;
        }
        if (skipped_file(e.name)) continue;
        uint64_t key = crc64_str(sjis_lower(prefix + e.name));
        if (!sjis_iequal(extension_of(e.name), ".txt")) {
            std::vector<uint32_t> earlier;
            auto [from, to] = st.seen.equal_range(key);
            for (auto it = from; it != to; ++it) earlier.push_back(it->second);
            std::sort(earlier.begin(), earlier.end());
            for (uint32_t i : earlier) {
                const std::string& other = st.set.folders[st.set.files[i].folder];
                fatal_error_box_text(format_text("ファイル[ %s ]が[ %s ]と[ %s ]に存在します", e.name.c_str(),
                                                 other.c_str(), folder.c_str())
                                         .c_str());
            }
        }
        st.seen.emplace(key, uint32_t(st.set.files.size()));
        st.set.files.push_back({key, e.name, folder_index});
        pump_messages();
    }
    st.active.pop_back();
}

// Loads set N into a fresh record (no lock held: it touches only the disk and the record). Returns
// the kind, or -1 when there is neither an archive nor a folder with a file.
// Whether the base folder (with its trailing separator) is the current folder as it is spelt: a name
// relative to the current folder then names what the base folder's name did.
bool is_current_folder(const std::string& base) {
    std::string_view folder = base;
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.remove_suffix(1);
    return !folder.empty() && folder == os_current_folder();
}

int load_source_set(std::string_view name, const std::string& base, source_set& out) {
    std::string n(name);
    std::string arc_path;
    os_file arc;
    // The base folder first, then the current folder, unless that is the base folder again (as it is
    // in a normal run: a missing set is probed at start-up in every one of its numbered names).
    const bool base_is_current = !base.empty() && is_current_folder(base);
    if (!base.empty()) {
        arc_path = base + n + ".arc";
        arc = os_file_open(arc_path, "rb");
    }
    if (!arc && !base_is_current) {
        arc_path = n + ".arc";
        arc = os_file_open(arc_path, "rb");
    }
    if (arc) {
        bool ok = read_archive(arc.get(), out);
        arc.reset();
        if (!ok) archive_damaged(name);
        out.path = absolute_path(arc_path);
        return int(out.kind);
    }

    std::string folder;
    if (!base.empty() && os_is_folder(base + n))
        folder = base + n;
    else if (!base_is_current && os_is_folder(n))
        folder = n;
    else
        return -1;
    folder = absolute_path(folder);
    out.kind = source_kind::folder;
    out.path = folder + "\\";
    scan_state st{out, {}, {}};
    scan_folder(st, folder, n, 0);
    return out.files.empty() ? -1 : 0;
}

// ---- lookups ----

enum class lookup_for { open, locate, size, time };

struct lookup_hit {
    std::string path;  // loose file, or the archive
    os_file file;      // open for open, size and time; none for an archive member unless open
    bool member = false;
    uint32_t offset = 0, size = 0;
};

// The key of the lower-cased file name, computed once per lookup per hash kind.
struct lookup_keys {
    std::string text;
    std::optional<uint32_t> k32;
    std::optional<uint64_t> k64;
    uint32_t key32() {
        if (!k32) k32 = crc32_str(text);
        return *k32;
    }
    uint64_t key64() {
        if (!k64) k64 = crc64_str(text);
        return *k64;
    }
};

std::optional<lookup_hit> try_loose(std::string path, const char* mode) {
    os_file f = os_file_open(path, mode);
    if (!f) return std::nullopt;
    lookup_hit hit;
    hit.path = std::move(path);
    hit.file = std::move(f);
    return hit;
}

std::optional<lookup_hit> try_member(const source_set& s, uint32_t offset, uint32_t size, lookup_for purpose) {
    lookup_hit hit;
    hit.path = s.path;
    hit.member = true;
    hit.offset = offset;
    hit.size = size;
    if (purpose == lookup_for::open) {
        // A member can only be read: writing would damage the archive.
        hit.file = os_file_open(s.path, "rb");
        if (!hit.file) return std::nullopt;
    }
    return hit;
}

// The lookup order of every query; the caller holds the lock.
std::optional<lookup_hit> lookup(std::string_view name, lookup_for purpose, const char* mode) {
    if (!os_path_is_contained(name)) return std::nullopt;
    const char* loose_mode = purpose == lookup_for::open && mode ? mode : "rb";
    std::string_view file = name.substr(file_part_start(name));
    bool sound = is_sound_name(file);

    if (!sound && !base_folder.empty())
        if (auto hit = try_loose(base_folder + std::string(name), loose_mode)) return hit;
    if (sjis_find_char(name, '\\') != std::string_view::npos) return std::nullopt;

    lookup_keys keys{sjis_lower(file), {}, {}};
    for (const source_set& s : source_sets) {
        switch (s.kind) {
            case source_kind::folder:
                if (purpose == lookup_for::size && s.sound_only && !sound) break;
                for (const folder_entry& e : s.files) {
                    if (e.key != keys.key64()) continue;
                    if (auto hit = try_loose(s.folders[e.folder] + "\\" + e.file_name, loose_mode)) return hit;
                }
                break;
            case source_kind::archive32:
                if (purpose == lookup_for::time || s.index32.empty()) break;
                if (const archive_entry32* e = archive_find(s.index32, keys.key32()))
                    if (auto hit = try_member(s, e->offset, e->size, purpose)) return hit;
                break;
            case source_kind::archive64:
                if (purpose == lookup_for::time || s.index64.empty()) break;
                if (const archive_entry64* e = archive_find(s.index64, keys.key64()))
                    if (auto hit = try_member(s, e->offset, e->size, purpose)) return hit;
                break;
        }
    }

    if (sound && !base_folder.empty())
        if (auto hit = try_loose(base_folder + std::string(name), loose_mode)) return hit;
    return std::nullopt;
}

}  // namespace

bool folder_scan_skips_folder(std::string_view name) { return skipped_folder(name); }
bool folder_scan_skips_file(std::string_view name) { return skipped_file(name); }
std::string folder_scan_key_prefix(std::string_view path) { return bracket_text(path); }

std::recursive_mutex& vfs_lock() {
    static std::recursive_mutex lock;
    return lock;
}

int add_source_set(std::string_view name, bool sound_only) {
    std::string base;
    {
        std::lock_guard guard(vfs_lock());
        if (source_set* s = find_set(name)) {
            if ((s->kind == source_kind::archive32 && !s->index32.empty()) ||
                (s->kind == source_kind::archive64 && !s->index64.empty()))
                return int(s->kind);
            sound_only = s->sound_only;
        }
        base = base_folder;
    }

    // The set is read into a record of its own without the lock, since a scan may raise a box and
    // pumps messages; the result is committed under the lock.
    source_set fresh;
    fresh.set_name = std::string(name);
    fresh.sound_only = sound_only;
    int result = load_source_set(name, base, fresh);

    std::lock_guard guard(vfs_lock());
    if (source_set* s = find_set(name)) {
        fresh.set_name = s->set_name;
        fresh.sound_only = s->sound_only;
        if (result < 0) {
            empty_tables(*s);
            return -1;
        }
        *s = std::move(fresh);
        return result;
    }
    if (result < 0) return -1;
    source_sets.push_back(std::move(fresh));
    return result;
}

const source_set* source_set_unmount(std::string_view name) {
    std::lock_guard guard(vfs_lock());
    source_set* s = find_set(name);
    if (s) empty_tables(*s);
    return s;
}

void vfs_set_base_folder(std::string_view folder) {
    std::lock_guard guard(vfs_lock());
    base_folder = std::string(folder);
    if (!base_folder.empty() && !ends_with_separator(base_folder)) base_folder += '\\';
}

const std::string& vfs_base_folder() { return base_folder; }

std::optional<data_stream> vfs_open(std::string_view name, const char* mode) {
    std::lock_guard guard(vfs_lock());
    std::optional<lookup_hit> hit = lookup(name, lookup_for::open, mode);
    if (!hit) return std::nullopt;
    if (hit->member) return data_stream_make(std::move(hit->file), hit->offset, hit->size);
    return data_stream_whole(std::move(hit->file));
}

data_stream Ffopen(std::string_view name, const char* mode) {
    std::string text(name);
    for (;;) {
        if (std::optional<data_stream> s = vfs_open(name, mode)) return std::move(*s);
        fatal_error_box_text(format_text("Ffopen : ファイル[%s]の読み込みで失敗しました", text.c_str()).c_str());
    }
}

std::string vfs_locate(std::string_view name) {
    std::lock_guard guard(vfs_lock());
    std::optional<lookup_hit> hit = lookup(name, lookup_for::locate, "rb");
    return hit ? hit->path : std::string();
}

bool vfs_exists(std::string_view name) { return !vfs_locate(name).empty(); }

uint64_t vfs_file_size(std::string_view name) {
    std::lock_guard guard(vfs_lock());
    std::optional<lookup_hit> hit = lookup(name, lookup_for::size, "rb");
    if (!hit) return 0;
    if (hit->member) return hit->size;
    return data_stream_size(data_stream_whole(std::move(hit->file)));
}

uint64_t vfs_file_time(std::string_view name) {
    std::lock_guard guard(vfs_lock());
    std::optional<lookup_hit> hit = lookup(name, lookup_for::time, "rb");
    if (!hit || hit->member) return 0;
    hit->file.reset();
    return os_file_time(hit->path).value_or(0);
}

bool vfs_load_object_key() {
    std::optional<data_stream> s = vfs_open(object_key_file_name, "rb");
    if (!s) return false;
    // One byte more than a key, so that a longer file is refused rather than cut.
    std::vector<uint8_t> bytes(object_key_size + 1);
    bytes.resize(data_stream_read(*s, bytes.data(), bytes.size()));
    return object_key_load(bytes);
}

bool vfs_object_key_ready() { return object_key_present() || vfs_load_object_key(); }

namespace {

// The file-name part of a built-in's argument: no folder, no extension.
std::string set_name_of(std::string_view argument) {
    std::string_view file = argument.substr(file_part_start(argument));
    std::size_t dot = sjis_find_last_char(file, '.');
    return std::string(dot == std::string_view::npos ? file : file.substr(0, dot));
}

}  // namespace

int dataset_mount(std::string_view argument) {
    std::string name = set_name_of(argument);
    // "." or an empty name would register the current folder itself.
    if (os_path_is_contained(name)) add_source_set(name, false);
    return 0;
}

int dataset_unmount(std::string_view argument) {
    source_set_unmount(set_name_of(argument));
    return 0;
}

std::optional<source_set_info> source_set_describe(std::string_view name) {
    std::lock_guard guard(vfs_lock());
    const source_set* s = find_set(name);
    if (!s) return std::nullopt;
    std::size_t entries = s->kind == source_kind::folder      ? s->files.size()
                          : s->kind == source_kind::archive32 ? s->index32.size()
                                                              : s->index64.size();
    return source_set_info{s->kind, s->sound_only, s->path, entries};
}

std::size_t source_set_count() {
    std::lock_guard guard(vfs_lock());
    return source_sets.size();
}

void vfs_clear() {
    std::lock_guard guard(vfs_lock());
    source_sets.clear();
    base_folder.clear();
}

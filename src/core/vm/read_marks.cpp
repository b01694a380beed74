#include "core/vm/read_marks.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/builtins/builtins_internal.h"
#include "core/config/settings.h"
#include "core/diag/debug_log.h"
#include "core/diag/machine.h"
#include "core/files/save_path.h"
#include "core/vm/interpreter.h"
#include "core/vm/main_loop.h"
#include "core/vm/script_object.h"
#include "platform/os_files.h"
#include "platform/sjis.h"

namespace {

bool loaded = false;
// The file read this run was damaged: a copy is kept before it is replaced.
bool damaged_file = false;
// Every record made in this run; list holds the live ones, head first.
std::vector<std::unique_ptr<read_mark_record>> all_records;
std::vector<read_mark_record*> list;

read_mark_record* make_record(read_mark_entry entry) {
    all_records.push_back(std::make_unique<read_mark_record>(read_mark_record{std::move(entry)}));
    read_mark_record* r = all_records.back().get();
    list.insert(list.begin(), r);
    return r;
}

std::optional<std::vector<uint8_t>> read_whole(const std::string& path) {
    os_file f = os_file_open(path, "rb");
    if (!f) return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    for (;;) {
        std::size_t n = std::fread(buffer, 1, sizeof buffer, f.get());
        bytes.insert(bytes.end(), buffer, buffer + n);
        if (n < sizeof buffer) break;
    }
    if (std::ferror(f.get())) return std::nullopt;
    return bytes;
}

// A file entry of a script that already has a record: the marks of the same script are added to it;
// those of another line count belong to an older version of the script and are dropped.
void merge_marks(read_mark_record& record, const read_mark_entry& entry) {
    if (record.marks.line_count != entry.line_count) return;
    for (std::size_t i = 0; i < record.marks.bitmap.size(); ++i) record.marks.bitmap[i] |= entry.bitmap[i];
}

// Whether the file at path already holds exactly these entries, in any order. The order alone tells
// nothing (reading puts the file's entries in front of the list, so the list holds them reversed), and
// a file that holds the same marks need not be replaced: that write would only cost its durable
// replace. A damaged or unreadable file never counts as holding them.
bool file_holds(const std::string& path, std::span<const read_mark_entry* const> entries) {
    std::optional<std::vector<uint8_t>> bytes = read_whole(path);
    if (!bytes) return false;
    read_mark_file_contents file = read_mark_file_parse(*bytes);
    if (file.damaged || file.entries.size() != entries.size()) return false;
    auto key = [](const read_mark_entry& e) { return std::tie(e.name, e.line_count, e.bitmap); };
    std::vector<const read_mark_entry*> ours(entries.begin(), entries.end());
    std::sort(ours.begin(), ours.end(), [&](auto* a, auto* b) { return key(*a) < key(*b); });
    std::sort(file.entries.begin(), file.entries.end(), [&](auto& a, auto& b) { return key(a) < key(b); });
    for (std::size_t i = 0; i < ours.size(); ++i)
        if (key(*ours[i]) != key(file.entries[i])) return false;
    return true;
}

int b_readmark_exists(const builtin_call& call) {
    std::string name = script_object_name(builtins::arg_text(call, 1));
    vm_push_int(read_mark_record_find(name) ? 1 : 0);
    return 0;
}

constexpr std::array table = {
    builtin("readmark_exists", b_readmark_exists),
};

}  // namespace

void read_marks_load() {
    if (loaded) return;
    loaded = true;
    std::optional<std::vector<uint8_t>> bytes = read_whole(save_path(read_mark_file_name));
    if (!bytes) return;
    read_mark_file_contents contents = read_mark_file_parse(*bytes);
    damaged_file = contents.damaged;
    for (read_mark_entry& e : contents.entries) {
        if (read_mark_record* r = read_mark_record_find(e.name)) merge_marks(*r, e);
        else make_record(std::move(e));
    }
}

read_mark_record* read_mark_record_find(std::string_view name) {
    for (read_mark_record* r : list)
        if (sjis_iequal(r->marks.name, name)) return r;
    return nullptr;
}

read_mark_record* read_mark_record_get(std::string_view name, uint32_t line_count) {
    if (read_mark_record* r = read_mark_record_find(name)) {
        if (line_count != 0 && uint32_t(r->marks.line_count) == line_count) return r;
        read_mark_record_free(r);
    }
    if (line_count == 0 || line_count > read_mark_line_count_max) return nullptr;
    read_mark_entry e;
    e.name = std::string(name.substr(0, read_mark_name_size - 1));
    e.line_count = int32_t(line_count);
    e.bitmap.assign(std::size_t(read_mark_bitmap_size(line_count)), 0);
    return make_record(std::move(e));
}

void read_mark_record_free(read_mark_record* record) {
    list.erase(std::remove(list.begin(), list.end(), record), list.end());
}

void save_readmarks() {
    make_dirs(save_path("savedata"));
    if (!list.empty() && !env_loadsavedisable()) {
        std::string path = save_path(read_mark_file_name);
        std::string copy = save_path(read_mark_damaged_copy_name);
        if (damaged_file && !os_is_file(copy)) os_copy_file(path, copy);
        std::vector<const read_mark_entry*> entries;
        for (const read_mark_record* r : list) entries.push_back(&r->marks);
        if (!file_holds(path, entries)) {
            if (!os_replace_file(path, read_mark_file_build(entries), true)) return;
            damaged_file = false;
        }
    }
    list.clear();
}

int read_mark_line(read_mark_record* record, int32_t line) {
    if (line < 0 || std::size_t(line) / 8 >= record->marks.bitmap.size()) return 0;
    uint8_t& byte = record->marks.bitmap[std::size_t(line) / 8];
    uint8_t bit = uint8_t(1u << (line % 8));
    int old = (byte & bit) ? 1 : 0;
    byte |= bit;
    return old;
}

std::span<read_mark_record* const> read_mark_records() { return list; }

std::span<const builtin_entry> read_mark_builtins() { return table; }

void read_marks_clear() {
    loaded = false;
    damaged_file = false;
    list.clear();
    all_records.clear();
}

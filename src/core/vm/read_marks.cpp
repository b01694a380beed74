#include "core/vm/read_marks.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/builtins/builtins_internal.h"
#include "core/config/settings.h"
#include "core/files/save_path.h"
#include "core/vm/interpreter.h"
#include "core/vm/main_loop.h"
#include "core/vm/script_object.h"
#include "platform/os_files.h"
#include "platform/sjis.h"

namespace {

bool loaded = false;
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

read_mark_record* marks_of(const script_object& object) {
    return read_mark_record_get(object.name, object.line_count);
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
    std::optional<std::vector<read_mark_entry>> entries = read_mark_file_parse(*bytes);
    if (!entries) return;
    for (read_mark_entry& e : *entries) make_record(std::move(e));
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
    if (line_count == 0 || line_count > uint32_t(INT32_MAX)) return nullptr;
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
    if (!list.empty() && !env_loadsavedisable()) {
        std::vector<const read_mark_entry*> entries;
        for (const read_mark_record* r : list) entries.push_back(&r->marks);
        std::vector<uint8_t> bytes = read_mark_file_build(entries);
        os_replace_file(save_path(read_mark_file_name), bytes, true);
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

void read_marks_install() {
    line_hooks.mark_line = read_mark_line;
    main_loop_hooks.read_marks_load = read_marks_load;
    script_object_set_marks_provider(marks_of);
}

void read_marks_clear() {
    loaded = false;
    list.clear();
    all_records.clear();
}

#include "core/vm/script_object.h"

#include <algorithm>
#include <cstring>

#include "core/config/run_mode.h"
#include "core/diag/message_box.h"
#include "core/diag/report_error.h"
#include "core/files/byte_reader.h"
#include "core/files/crc.h"
#include "core/files/scramble.h"
#include "core/files/vfs.h"
#include "core/vm/fusion.h"
#include "core/vm/read_marks.h"
#include "core/vm/thread.h"
#include "platform/sjis.h"

namespace {

// The first address handed out, and the gap kept between two ranges: an address just past the end of
// one range never lies in the next, and small integers are never code addresses.
constexpr uint32_t code_space_first = 0x00010000u;
constexpr uint32_t code_range_gap = 16;
constexpr uint32_t code_space_last = 0xFFFF0000u;
constexpr std::size_t code_range_padding = 2;

std::vector<std::unique_ptr<script_object>> objects;     // newest first
std::vector<std::unique_ptr<code_range>> ranges;         // ascending start
uint32_t next_range_start = code_space_first;

// Reserves a range of size bytes; 0 when the space is used up.
uint32_t reserve_range(uint32_t size) {
    uint64_t start = next_range_start;
    uint64_t next = (start + size + code_range_gap + (code_range_gap - 1)) & ~uint64_t{code_range_gap - 1};
    if (next > code_space_last) return 0;
    next_range_start = static_cast<uint32_t>(next);
    return static_cast<uint32_t>(start);
}

uint32_t search_object(const script_object* o, uint32_t name_hash) {
    if (!o || !o->code) return 0;
    for (const function_entry& f : o->functions)
        if (f.name_hash == name_hash) return o->code->start + f.offset;
    return 0;
}

// One attempt at reading the named file; none on any failure. A scrambled file found while the game
// has no key file sets key_missing, so the failure can name the file that is missing.
script_object* try_load(const std::string& name, bool& key_missing) {
    if (!vfs_exists(name)) {
        static constexpr const char* scenario_sets[] = {"scenario",  "scenario9", "scenario8", "scenario7",
                                                        "scenario6", "scenario5", "scenario4", "scenario3",
                                                        "scenario2", "scenario1"};
        for (const char* set : scenario_sets) add_source_set(set, false);
        if (!vfs_exists(name)) return nullptr;
    }
    uint64_t time = vfs_file_time(name);
    std::optional<data_stream> stream = vfs_open(name, "rb");
    if (!stream) return nullptr;
    std::vector<uint8_t> bytes = data_stream_read_all(*stream);
    bool scrambled = bytes.size() >= 16 && std::memcmp(bytes.data(), object_magic_scrambled, 16) == 0;
    if (scrambled && !vfs_object_key_ready()) {
        key_missing = true;
        return nullptr;
    }
    std::optional<script_object_file> file = script_object_read(bytes);
    if (!file) return nullptr;
    return script_object_install(name, std::move(*file), time);
}

}  // namespace

std::optional<script_object_file> script_object_read(std::span<const uint8_t> file) {
    byte_reader r(file);
    std::span<const uint8_t> magic = r.bytes(16);
    if (r.short_read) return std::nullopt;
    script_object_file out{};
    if (std::memcmp(magic.data(), object_magic_plain, 16) == 0)
        out.scrambled = false;
    else if (std::memcmp(magic.data(), object_magic_scrambled, 16) == 0)
        out.scrambled = true;
    else
        return std::nullopt;
    out.entry_offset = r.u32();
    out.line_count = r.u32();
    uint32_t count = r.u32();
    // Counts are checked against the bytes present before anything is allocated.
    if (r.short_read || uint64_t{count} * 8u > r.remaining()) return std::nullopt;
    out.functions.resize(count);
    for (function_entry& f : out.functions) {
        f.name_hash = r.u32();
        f.offset = r.u32();
    }
    uint32_t size = r.u32();
    std::span<const uint8_t> code = r.bytes(size);
    if (r.short_read) return std::nullopt;
    if (out.entry_offset != object_no_entry && out.entry_offset >= size) return std::nullopt;
    for (const function_entry& f : out.functions)
        if (f.offset >= size) return std::nullopt;
    out.code.assign(code.begin(), code.end());
    if (out.scrambled && !xor_object_stream(out.code)) return std::nullopt;
    return out;
}

std::string script_object_name(std::string_view arg) {
    // The file-name part: after the last "\" or "/" (stepping by characters, a trail byte may be 0x5C)
    // and after a drive's ":".
    std::size_t start = 0;
    for (std::size_t i = 0; i < arg.size();) {
        std::size_t n = sjis_char_len(arg, i);
        if (n == 0) break;
        if (n == 1 && (arg[i] == '\\' || arg[i] == '/' || arg[i] == ':')) start = i + 1;
        i += n;
    }
    std::string_view base = arg.substr(start);
    std::size_t dot = sjis_find_last_char(base, '.');
    if (dot != std::string_view::npos) base = base.substr(0, dot);
    return sjis_upper(std::string(base) + ".bvo");
}

script_object* load_script_object(std::string_view arg) {
    std::string name = script_object_name(arg);
    bool too_long = name.size() > script_object_name_max;
    if (too_long)
        report_error("ファイル名[%s]が長すぎます%d文字以内にしてください。", name.c_str(),
                     static_cast<int>(script_object_name_max));
    script_object* existing = too_long ? nullptr : script_object_find(name);
    if (existing && existing->file_time == vfs_file_time(name)) return existing;
    std::string shown(arg);
    for (;;) {
        bool key_missing = false;
        if (!too_long)
            if (script_object* o = try_load(name, key_missing)) return o;
        if (key_missing) {
            report_error_log_only("BrivelObj : [%s] is scrambled and the game has no key file [%s]", name.c_str(),
                                  object_key_file_name);
            fatal_error_box("BrivelObj : ファイル [%s] の読み込みで失敗しました\n鍵ファイル[%s]が存在しません",
                            shown.c_str(), object_key_file_name);
        } else {
            fatal_error_box("BrivelObj : ファイル [%s] の読み込みで失敗しました", shown.c_str());
        }
    }
}

script_object* script_object_install(std::string_view name, script_object_file file, uint64_t file_time) {
    uint32_t size = static_cast<uint32_t>(file.code.size());
    uint32_t start = reserve_range(size);
    if (start == 0) return nullptr;
    script_object* o = script_object_find(name);
    if (!o) {
        objects.insert(objects.begin(), std::make_unique<script_object>());
        o = objects.front().get();
        o->name = std::string(sjis_cut(name, script_object_name_max));
        o->name_crc = crc32_str(o->name);
    } else if (o->code) {
        o->code->retired = true;
    }
    auto range = std::make_unique<code_range>();
    range->start = start;
    range->size = size;
    range->bytes = std::move(file.code);
    range->bytes.resize(std::size_t{size} + code_range_padding, 0xFF);
    range->object = o;
    range->retired = false;
    std::vector<uint32_t> entries;
    for (const function_entry& f : file.functions) entries.push_back(f.offset);
    if (file.entry_offset != object_no_entry) entries.push_back(file.entry_offset);
    code_fuse(*range, entries);
    o->code = range.get();
    ranges.push_back(std::move(range));
    o->file_time = file_time;
    o->entry_offset = file.entry_offset;
    o->line_count = file.line_count;
    o->functions = std::move(file.functions);
    o->marks = read_mark_record_get(o->name, o->line_count);
    return o;
}

script_object* script_object_load_bytes(std::string_view name, std::span<const uint8_t> bytes, uint64_t file_time) {
    std::optional<script_object_file> file = script_object_read(bytes);
    if (!file) return nullptr;
    return script_object_install(script_object_name(name), std::move(*file), file_time);
}

script_object* script_object_find(std::string_view name) {
    for (const auto& o : objects)
        if (sjis_iequal(o->name, name)) return o.get();
    return nullptr;
}

const std::vector<std::unique_ptr<script_object>>& script_objects() { return objects; }

code_range* code_locate(uint32_t address) {
    auto it = std::upper_bound(ranges.begin(), ranges.end(), address,
                               [](uint32_t a, const std::unique_ptr<code_range>& r) { return a < r->start; });
    if (it == ranges.begin()) return nullptr;
    code_range* r = std::prev(it)->get();
    return address - r->start < r->size ? r : nullptr;
}

script_object* find_script_object_by_code(uint32_t address) {
    const code_range* r = code_locate(address);
    return r ? r->object : nullptr;
}

script_object* current_script_object() {
    return current_frame ? find_script_object_by_code(current_frame->ip) : nullptr;
}

uint32_t code_address(const script_object* o, uint32_t offset) {
    if (!o || !o->code || offset >= o->code->size) return 0;
    return o->code->start + offset;
}

uint32_t script_entry_address(const script_object* o) {
    if (!o || o->entry_offset == object_no_entry) return 0;
    return code_address(o, o->entry_offset);
}

uint32_t lookup_function_in(const script_object* o, uint32_t name_hash) { return search_object(o, name_hash); }

uint32_t lookup_function(uint32_t name_hash) {
    const script_object* here = current_script_object();
    if (uint32_t a = search_object(here, name_hash)) return a;
    for (const auto& o : objects)
        if (uint32_t a = search_object(o.get(), name_hash)) return a;
    return 0;
}

uint32_t find_function(uint32_t name_hash) {
    if (uint32_t a = lookup_function(name_hash)) return a;
    run_mode = 0;
    for (;;)
        report_error("関数 [%08X] がメモリ上に発見できませんでした。\n関数が存在する場合には、$load_libraryを忘れていませんか？\n"
                     "グループ指定(@～～)は正しく行われていますか？",
                     name_hash);
}

void script_objects_clear() {
    objects.clear();
    ranges.clear();
    next_range_start = code_space_first;
}

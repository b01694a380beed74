/*
 * Loads the persistent variables and the table of seen names from one file, answers lookups during
 * the run, and writes both back. system_data_read fills the live state, parsing into a separate
 * struct first so that a damaged body cannot leave half-read variables. system_data_write builds
 * the whole file in memory through system_data_bytes and then replaces the old one. The seen table
 * is a plain array shared by the lookups, the reader and the writer.
 */
#include "shell/save/system_data.h"

#include <cstdio>
#include <cstring>

#include "core/builtins/builtins_internal.h"
#include "core/config/settings.h"
#include "core/files/byte_reader.h"
#include "core/files/byte_writer.h"
#include "core/files/crc.h"
#include "core/files/save_path.h"
#include "core/vm/variables.h"
#include "platform/os_files.h"
#include "platform/sjis.h"
#include "shell/save/save_file.h"

using namespace builtins;

namespace {

// A zero entry marks the end of the used part, so both searches may stop at the first one.
std::array<uint32_t, seen_table_size> seen{};
bool copied_aside = false;

// "Scene.bvs" and "SCENE.txt" both become "scene" and so share one key. The length cut comes
// first, so a dot beyond it plays no part.
std::string normalised(std::string_view name) {
    std::string n(sjis_cut(name, 263));
    std::size_t dot = sjis_find_char(n, '.');
    if (dot != std::string::npos) n.resize(dot);
    sjis_lower_in_place(n);
    return n;
}

int b_set_view(const builtin_call& call) { return result(seen_register(arg_text(call, 1))); }
int b_seen_check(const builtin_call& call) { return result(seen_contains(arg_text(call, 1)) ? 1 : 0); }

constexpr std::array table = {
    builtin("set_view", b_set_view),
    builtin("seen_check", b_seen_check),
};
static_assert(names_unique(table));

}  // namespace

std::array<uint32_t, seen_table_size>& seen_table() { return seen; }

uint32_t seen_key(std::string_view name) { return crc32_str(normalised(name)); }

int seen_register(std::string_view name) {
    uint32_t key = seen_key(name);
    // One pass does both jobs: it meets the key, or the first free entry, which proves the key
    // absent and takes it. A name registered twice therefore occupies one entry.
    for (uint32_t& entry : seen) {
        if (entry == key) return 0;
        if (entry == 0) {
            entry = key;
            return 0;
        }
    }
    return -1;
}

bool seen_contains(std::string_view name) {
    uint32_t key = seen_key(name);
    for (uint32_t entry : seen) {
        if (entry == key) return true;
        if (entry == 0) return false;
    }
    return false;
}

std::string system_data_path() { return save_path("savedata\\brivel_system.bvd"); }

system_data_verdict system_data_parse(std::span<const uint8_t> file, system_data_contents& out) {
    if (file.size() < system_data_header_size || std::memcmp(file.data(), system_data_magic, 16) != 0)
        return system_data_verdict::bad_header;
    byte_reader r(file, 16);
    int32_t count = r.i32();
    int32_t blob_size = r.i32();
    // Filled before the body is checked, because system_data_read still uses these keys when the
    // verdict is bad_body.
    for (uint32_t& k : out.seen) k = r.u32();
    // The count is compared in 64 bits before it is used as a length: 3 records need 48 bytes. A
    // blob that is too short shows up later through r.ok.
    if (count < 0 || blob_size < 0 || uint64_t(count) * 16 > r.remaining()) return system_data_verdict::bad_body;
    std::span<const uint8_t> records = r.bytes(std::size_t(count) * 16);
    std::span<const uint8_t> blob = r.bytes(std::size_t(blob_size));
    if (!r.ok() || !save_blob_valid(records, blob)) return system_data_verdict::bad_body;
    out.records.assign(records.begin(), records.end());
    out.blob.assign(blob.begin(), blob.end());
    return system_data_verdict::good;
}

void system_data_read() {
    // An existing system scope means the file was already taken in; reading it again would discard
    // variables changed since.
    if (system_vars.entries) return;
    std::string path = system_data_path();
    std::optional<std::vector<uint8_t>> bytes = save_read_file(path);
    // Created before any early return, so the scope exists even when the file is missing or
    // damaged.
    var_table_create(system_vars, var_table_initial_capacity);
    if (!bytes) return;
    // On the heap, as the seen array alone takes 40,000 bytes.
    auto contents = std::make_unique<system_data_contents>();
    system_data_verdict verdict = system_data_parse(*bytes, *contents);
    if (verdict != system_data_verdict::good) {
        // The seen table of a file whose header is good survives its damaged body, as the header
        // is read first; a foreign header gives nothing.
        if (verdict == system_data_verdict::bad_body) seen = contents->seen;
        if (verdict == system_data_verdict::bad_header && bytes->size() >= 16)
            std::fputs("エターナルフラグの読み込みに失敗しました\n", stderr);
        // The mark stays false when the copy fails, so a later read may try again.
        if (!copied_aside) copied_aside = os_copy_file(path, path + ".damaged");
        return;
    }
    seen = contents->seen;
    var_table_free(system_vars);
    // The empty table is exchanged for one with room for all records plus the usual initial
    // capacity.
    var_table_create(system_vars, int32_t(contents->records.size() / 16) + var_table_initial_capacity);
    save_blob_restorer restorer{contents->blob, {}};
    for (std::size_t at = 0; at < contents->records.size(); at += 16)
        var_table_append(system_vars, restorer.restore(std::span(contents->records).subspan(at, 16), scope_system));
}

std::vector<uint8_t> system_data_bytes() {
    std::vector<value_slot> copy(std::size_t(system_vars.count));
    // A pass of its own, so that no array held directly by a variable still carries an old mark
    // when the first clone is made.
    for (int32_t i = 0; i < system_vars.count; ++i)
        if (type_is_array(slot_type(system_vars.entries[i])))
            if (array_object* a = array_find(slot_handle(system_vars.entries[i]), slot_type(system_vars.entries[i])))
                a->save_mark = 0;
    for (int32_t i = 0; i < system_vars.count; ++i) value_clone_for_snapshot(&copy[std::size_t(i)], &system_vars.entries[i]);
    std::span<const value_slot> groups[] = {copy};
    std::vector<uint8_t> blob;
    std::vector<std::vector<uint32_t>> third;
    save_blob_build(groups, blob, third);
    std::vector<uint8_t> out;
    out.reserve(system_data_header_size + copy.size() * 16 + blob.size());
    byte_writer w{out};
    w.bytes({reinterpret_cast<const uint8_t*>(system_data_magic), 16});
    w.i32(int32_t(copy.size()));
    w.i32(int32_t(blob.size()));
    for (uint32_t k : seen) w.u32(k);
    // Each record is four u32 words, 16 bytes. Types that hold an object write 0 in the last,
    // since a handle has no meaning in another run; their contents are in the blob.
    for (std::size_t i = 0; i < copy.size(); ++i) {
        w.u32(slot_name_hash(copy[i]));
        w.u32(slot_type(copy[i]));
        w.u32(third[0][i]);
        w.u32(type_holds_object(slot_type(copy[i])) ? 0 : slot_bits(copy[i]));
    }
    w.bytes(blob);
    // The clones are released only after the last read of their slots above.
    for (value_slot& v : copy) value_release(&v);
    return out;
}

bool system_data_write() {
    // True here means that no write was due, not that a file exists.
    if (env_loadsavedisable() || system_vars.count <= 0) return true;
    std::vector<uint8_t> bytes = system_data_bytes();
    os_make_folder(save_path("savedata"));
    return os_replace_file(system_data_path(), bytes, true);
}

std::span<const builtin_entry> system_data_builtins() { return table; }

void system_data_state_clear() {
    // The system scope is left alone; while its entries exist, system_data_read still returns at
    // once.
    seen.fill(0);
    copied_aside = false;
}

/*
 * Turns the running script state into a save file and back. Saving works from a snapshot:
 * variables, main thread stack and call frames are copied at one moment, and a later write lays
 * out header, thumbnail, frames, value records and a blob with the strings and arrays. Loading has
 * two steps: staging reads and checks a whole file and keeps it in pending_load, then
 * save_file_read commits it to an engine that was reset before. The check has to come first,
 * because the restorer follows the file's offsets without testing them. Both directions share the
 * bytes of one live header.
 */
#include "shell/save/save_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/config/settings.h"
#include "core/diag/memory.h"
#include "core/diag/message_box.h"
#include "core/files/byte_reader.h"
#include "core/files/byte_writer.h"
#include "core/files/save_path.h"
#include "core/files/vfs.h"
#include "core/vm/script_object.h"
#include "core/vm/skip_state.h"
#include "core/vm/thread.h"
#include "core/vm/value_stack.h"
#include "core/vm/variables.h"
#include "graphics/text/backlog.h"
#include "graphics/text/console.h"
#include "media/sound/audio_state.h"
#include "platform/os_files.h"
#include "platform/sjis.h"
#include "shell/save/system_data.h"
#include "shell/window/main_window_handler.h"


save_switches save_state;

namespace {

// The live header. The snapshot, the title setter and a commit write into it and save_file_bytes
// copies it to the front of the file, so what a save doesn't set anew carries over from the last
// load.
save_header_bytes header_bytes{};
// Four bytes a pixel. They go into a file only when their number fits the width and height in the
// header.
std::vector<uint8_t> thumbnail_pixels;
// Outermost frame first. While this is empty save_file_write has nothing to write and reports
// failure.
std::vector<save_frame_record> snapshot_frames;
// The checked file waiting for save_file_read, which empties this whether or not the commit works.
std::optional<staged_save> pending_load;
// The file block and offset table of the last committed load, kept for the next one.
std::vector<uint8_t> spare_file;
// Put back only after clear(), so the next user finds no entries but the memory already there.
save_offset_table spare_table;

// Little-endian words as one load or store each: the checker, the restorer and the writer reach a
// word of every record.
uint32_t get_u32(std::span<const uint8_t> b, std::size_t at) { return load_u32le(b.data() + at); }
void put_u32(std::span<uint8_t> b, std::size_t at, uint32_t v) { store_u32le(b.data() + at, v); }

bool magic_ok(std::span<const uint8_t> file) {
    return file.size() >= sizeof save_magic && std::memcmp(file.data(), save_magic, sizeof save_magic) == 0;
}

// --- Blob writing.

// Blob offsets of the objects written so far, by handle (entry h - 1), blob_unwritten before. The
// writer's own table, kept for the next save so that a write allocates none of its own.
constexpr uint32_t blob_unwritten = 0xFFFFFFFFu;
std::vector<uint32_t> blob_offsets;

// The blob is appended to out, records placed in one step each. An object's record is written at its
// first reference and its offset kept in blob_offsets, so a shared object costs one look into a flat
// table and no object header is marked or cleared. Handles that find no object share one record per
// kind.
struct blob_writer {
    std::vector<uint8_t>& out;
    std::size_t base;  // where the blob starts in out
    uint32_t missing[3] = {none, none, none};  // string, number array, string array

    static constexpr uint32_t none = blob_unwritten;

    // Sized once from value_objects, so handle - 1 is a valid index for any handle that finds an
    // object.
    blob_writer(std::vector<uint8_t>& into, std::size_t at) : out(into), base(at) {
        blob_offsets.assign(value_objects.size(), blob_unwritten);
    }

    // The pointer holds only until the next call, since a resize may move the buffer. The new
    // bytes are zero.
    uint8_t* room(std::size_t n) {
        std::size_t at = out.size();
        out.resize(at + n);
        return out.data() + at;
    }
    uint32_t offset() const { return uint32_t(out.size() - base); }

    // A record is a zero word, its own offset, the size and the text. Nothing is aligned: an empty
    // string with its one NUL takes 13 bytes, and the next record starts right behind it.
    uint32_t put_string(const char* text, uint32_t size) {
        uint32_t at = offset();
        uint8_t* p = room(12 + std::size_t(size));
        store_u32le(p, 0);
        store_u32le(p + 4, at);
        store_u32le(p + 8, size);
        std::memcpy(p + 12, text, size);
        return at;
    }
    uint32_t string_record(uint32_t handle) {
        string_object* s = string_find(handle);
        if (!s) return missing[0] != none ? missing[0] : (missing[0] = put_string("", 1));
        // This reference stays good across put_string, which grows out and leaves blob_offsets
        // alone.
        uint32_t& written = blob_offsets[handle - 1];
        if (written == blob_unwritten) written = put_string(string_chars(s), s->size);
        return written;
    }

    // Both kinds take 24 + 4n bytes. With n = 3, numbers sit at 20 to 31 with the padding at 32 to
    // 35, while string offsets sit at 24 to 35 behind the reserved word at 20. A handle without an
    // array is written as 1 x 1 x 1 with a single 0 or a single missing string.
    uint32_t array_record(uint32_t handle, uint32_t type) {
        bool strings = type == type_string_array;
        array_object* a = array_find(handle, type);
        if (a && blob_offsets[handle - 1] != blob_unwritten) return blob_offsets[handle - 1];
        uint32_t& lost = missing[strings ? 2 : 1];
        if (!a && lost != none) return lost;
        uint32_t at = offset();
        uint32_t n = a ? array_element_count(a) : 1;
        uint8_t* p = room(24 + 4 * std::size_t(n));
        store_u32le(p, 0);
        store_u32le(p + 4, at);
        store_u32le(p + 8, a ? a->dim_outer : 1);
        store_u32le(p + 12, a ? a->dim_middle : 1);
        store_u32le(p + 16, a ? a->dim_inner : 1);
        (a ? blob_offsets[handle - 1] : lost) = at;
        // Number arrays: the elements, then 4 padding bytes; string arrays: 4 reserved bytes, then
        // the element offsets.
        uint8_t* elements = p + (strings ? 24 : 20);
        store_u32le(p + 20 + (strings ? 0 : 4 * std::size_t(n)), 0);
        if (!strings) {
            if (!a)
                store_u32le(elements, 0);
            else if constexpr (std::endian::native == std::endian::little)
                std::memcpy(elements, array_elements(a), 4 * std::size_t(n));
            else
                for (uint32_t i = 0; i < n; ++i) store_u32le(elements + 4 * std::size_t(i), array_elements(a)[i]);
            return at;
        }
        // Element strings follow the array; each may move out, so positions are kept as indexes.
        std::size_t table = std::size_t(elements - out.data());
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t element = a ? array_elements(a)[i] : 0;
            // An element without a string gets the none mark and no record; the restorer makes a
            // new empty string for it.
            uint32_t where = element && string_find(element) ? string_record(element) : none;
            store_u32le(out.data() + table + 4 * std::size_t(i), where);
        }
        return at;
    }

    // The record's third word of one value: its object's blob offset, or the scope for numbers.
    uint32_t third(const value_slot& v) {
        // The two record calls may append to out, so a pointer into out taken before this call
        // must not be used after it.
        uint32_t type = slot_type(v);
        if (type == type_string) return string_record(slot_handle(v));
        if (type_is_array(type)) return array_record(slot_handle(v), type);
        return slot_scope(v);
    }
};

// --- Blob checking.

enum class blob_kind : uint8_t { string, number_array, string_array };

// Follows the blob from the value records. seen keeps each offset with the kind first claimed for
// it: another reference of that kind passes at once, one of a different kind fails. Any failure
// ends the whole check, so an entry that was claimed and then turned out bad is never consulted
// again. Arrays lead only to strings, so the nesting ends after one step.
struct blob_checker {
    std::span<const uint8_t> blob;
    save_offset_table seen;

    bool claim(uint32_t offset, blob_kind kind, bool& fresh) {
        return seen.find_or_add(offset, uint32_t(kind), fresh).kind == uint32_t(kind);
    }
    // A record starts inside the blob; checked before the claim, so every offset the table keeps
    // lies below the blob size.
    bool string_at(uint32_t offset) {
        if (offset >= blob.size()) return false;
        bool fresh;
        if (!claim(offset, blob_kind::string, fresh)) return false;
        if (!fresh) return true;
        // Added in 64 bits, because an offset near the 32-bit limit would wrap and look small.
        if (uint64_t(offset) + 12 > blob.size()) return false;
        uint32_t size = get_u32(blob, offset + 8);
        if (size < 1 || uint64_t(offset) + 12 + size > blob.size()) return false;
        // A writer ends the text at the record's end; only another shape needs the search.
        const uint8_t* text = blob.data() + offset + 12;
        return text[size - 1] == 0 || std::memchr(text, 0, size) != nullptr;
    }
    bool array_at(uint32_t offset, uint32_t type) {
        if (offset >= blob.size()) return false;
        bool fresh;
        if (!claim(offset, type == type_string_array ? blob_kind::string_array : blob_kind::number_array, fresh))
            return false;
        if (!fresh) return true;
        if (uint64_t(offset) + 24 > blob.size()) return false;
        uint64_t d1 = get_u32(blob, offset + 8), d2 = get_u32(blob, offset + 12), d3 = get_u32(blob, offset + 16);
        if (d1 < 1 || d2 < 1 || d3 < 1 || d1 > array_max_elements || d2 > array_max_elements ||
            d3 > array_max_elements)
            return false;
        // Multiplied in two steps with a test after each, so the 64-bit product can't wrap. Sides
        // of 100, 200 and 3 give 20000 and then 60000, each held against array_max_elements.
        uint64_t n = d1 * d2;
        if (n > array_max_elements) return false;
        n *= d3;
        if (n > array_max_elements) return false;
        if (uint64_t(offset) + 24 + 4 * n > blob.size()) return false;
        if (type != type_string_array) return true;
        for (uint64_t i = 0; i < n; ++i) {
            // The none mark is accepted as it stands; any other word must lead to a good string
            // record.
            uint32_t element = get_u32(blob, offset + 24 + 4 * i);
            if (element != 0xFFFFFFFFu && !string_at(element)) return false;
        }
        return true;
    }
    // Numbers have nothing in the blob, so their third word isn't looked at. A tail shorter than
    // one record is skipped; save_file_parse hands in whole records.
    bool records(std::span<const uint8_t> recs) {
        for (std::size_t at = 0; at + save_value_record_size <= recs.size(); at += save_value_record_size) {
            uint32_t type = get_u32(recs, at + 4);
            uint32_t third = get_u32(recs, at + 8);
            if (type > type_string_array) return false;
            if (type == type_string && !string_at(third)) return false;
            if (type_is_array(type) && !array_at(third, type)) return false;
        }
        return true;
    }
};

std::string_view record_text(std::span<const uint8_t> blob, uint32_t offset) {
    // Ends at the first NUL, which may come before the stored size. That there is one was settled
    // by the checker.
    const char* text = reinterpret_cast<const char*>(blob.data() + offset + 12);
    return {text, std::strlen(text)};
}

// The code range a code position lies in and the position relative to it.
uint32_t relative_to(const code_range* range, uint32_t address) {
    // 0 stands for no address and stays 0. With code starting at 5000, the address 5040 becomes
    // 40, which still fits when a later run has the object somewhere else.
    return range && address ? address - range->start : 0;
}


}  // namespace

// --- Header.

save_header_bytes& save_header() { return header_bytes; }
int32_t save_header_int(std::size_t offset) { return int32_t(get_u32(header_bytes, offset)); }
void save_header_set_int(std::size_t offset, int32_t value) { put_u32(header_bytes, offset, uint32_t(value)); }

std::string save_header_title() {
    const char* t = reinterpret_cast<const char*>(header_bytes.data() + 16);
    // The length is bounded, so the read stays inside the field even if no NUL ends it.
    return std::string(t, strnlen(t, save_title_size - 1));
}

void save_header_set_title(std::string_view title) {
    std::string cut(sjis_cut(title, save_title_size - 1));
    // Zeroing the whole field first removes the rest of a longer old title and leaves a NUL behind
    // the new one.
    std::memset(header_bytes.data() + 16, 0, save_title_size);
    std::memcpy(header_bytes.data() + 16, cut.data(), cut.size());
}

int32_t save_header_message_flag() { return save_header_int(save_window_flag_offset); }

std::vector<uint8_t>& save_thumbnail() { return thumbnail_pixels; }

// --- Blob.

void save_offset_table::grow_scattered() {
    // The size starts at 256 and doubles, so it stays a power of two and size - 1 works as a mask.
    // The shift keeps the top bits of the hash: 32 - 8 = 24 for 256 places, which gives 0 to 255.
    // After the swap old holds the entries, and they are placed anew because their index depends
    // on the size. Under the limit of three in four, the 193rd entry makes 256 places 512, as 4 *
    // 193 = 772 exceeds 768.
    std::vector<place> old(std::max<std::size_t>(256, 2 * scattered.size()));
    old.swap(scattered);
    shift = 32 - std::countr_zero(scattered.size());
    for (const place& p : old)
        if (p.key) {
            std::size_t i = (p.key * 0x9E3779B1u) >> shift;
            while (scattered[i].key) i = (i + 1) & (scattered.size() - 1);
            scattered[i] = p;
        }
}

void save_offset_table::clear() {
    in_order.clear();
    // A zero key marks a free place. The memory is kept, and an array without entries isn't
    // touched.
    if (scattered_used) std::memset(static_cast<void*>(scattered.data()), 0, scattered.size() * sizeof(place));
    scattered_used = 0;
}

save_offset_table::place& save_offset_table::find_or_add_below(uint32_t offset, uint32_t kind, bool& fresh) {
    // Offsets are stored one higher, so that offset 0 differs from a free place.
    uint32_t key = offset + 1;
    // Needs a key at or above this one in in_order, since the element found is read right away.
    auto at = std::lower_bound(in_order.begin(), in_order.end(), key,
                               [](const place& p, uint32_t k) { return p.key < k; });
    if (at->key == key) {
        fresh = false;
        return *at;
    }
    // At most three scattered places in four taken.
    if (4 * (scattered_used + 1) > 3 * scattered.size()) grow_scattered();
    // The probing ends because the fill limit leaves free places. The reference returned holds
    // only until another entry is added.
    for (std::size_t i = (key * 0x9E3779B1u) >> shift;; i = (i + 1) & (scattered.size() - 1)) {
        place& p = scattered[i];
        fresh = p.key == 0;
        if (fresh) {
            p = {key, kind, unmade};
            ++scattered_used;
        }
        if (p.key == key) return p;
    }
}

// Appends to blob, so the offsets count from its size at the call. third takes the shape of
// groups, one word for each value.
void save_blob_build(std::span<const std::span<const value_slot>> groups, std::vector<uint8_t>& blob,
                     std::vector<std::vector<uint32_t>>& third) {
    blob_writer w{blob, blob.size()};
    third.assign(groups.size(), {});
    for (std::size_t g = 0; g < groups.size(); ++g) {
        third[g].resize(groups[g].size());
        for (std::size_t i = 0; i < groups[g].size(); ++i) third[g][i] = w.third(groups[g][i]);
    }
}

bool save_blob_valid(std::span<const uint8_t> records, std::span<const uint8_t> blob) {
    blob_checker c{blob, {}};
    return c.records(records);
}

// Needs a record and a blob that passed the checker. made maps a blob offset to the handle built
// from it, so values that shared an object when saved share one again. The scope is the caller's,
// not the one in the record.
value_slot save_blob_restorer::restore(std::span<const uint8_t> record, uint32_t scope) {
    value_slot v{};
    slot_set_name_hash(v, get_u32(record, 0));
    uint32_t type = get_u32(record, 4);
    uint32_t third = get_u32(record, 8);
    slot_set_scope(v, scope);
    auto string_of = [&](uint32_t offset) {
        bool fresh;
        save_offset_table::place& p = made.find_or_add(offset, uint32_t(blob_kind::string), fresh);
        if (p.handle != save_offset_table::unmade) {
            // The object exists already, so its new user takes a reference of its own.
            string_add_ref(p.handle);
            return p.handle;
        }
        std::string_view text = record_text(blob, offset);
        return p.handle = string_create(text.data(), text.size());
    };
    switch (type) {
    case type_int:
    case type_float: slot_set_object(v, type, get_u32(record, 12)); return v;
    case type_string: slot_set_object(v, type, string_of(third)); return v;
    default: break;
    }
    bool fresh;
    uint32_t kind = uint32_t(type == type_string_array ? blob_kind::string_array : blob_kind::number_array);
    save_offset_table::place& shared = made.find_or_add(third, kind, fresh);
    if (shared.handle != save_offset_table::unmade) {
        // The same for a shared array: one more reference, or handle 0 if the array can't be
        // found.
        array_object* a = array_find(shared.handle, type);
        if (a) ++a->refcount;
        slot_set_object(v, type, a ? shared.handle : 0);
        return v;
    }
    uint32_t d1 = get_u32(blob, third + 8), d2 = get_u32(blob, third + 12), d3 = get_u32(blob, third + 16);
    // The handle is entered before any element string is made, because string_of adds entries to
    // the same table and shared may not outlive that.
    uint32_t h = shared.handle = array_create(type, d1, d2, d3);
    slot_set_object(v, type, h);
    // Array blocks never move while strings are made, so one lookup serves every element.
    array_object* a = array_find(h, type);
    if (!a) return v;
    uint32_t n = array_element_count(a);
    uint32_t* elements = array_elements(a);
    if (type != type_string_array) {
        if constexpr (std::endian::native == std::endian::little)
            std::memcpy(elements, blob.data() + third + 20, 4 * std::size_t(n));
        else
            for (uint32_t i = 0; i < n; ++i) elements[i] = get_u32(blob, third + 20 + 4 * std::size_t(i));
        return v;
    }
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t word = get_u32(blob, third + 24 + 4 * std::size_t(i));
        uint32_t element = word == 0xFFFFFFFFu ? string_create("") : string_of(word);
        // What array_create left in the element is released before it is replaced, so that
        // reference isn't lost.
        string_release(elements[i]);
        elements[i] = element;
    }
    return v;
}

// --- Snapshot.

void save_snapshot_take() {
    // The old copies are dropped, then the save variables, the main thread's variables and its
    // stack are cloned, so that a later save writes this moment although the script has run on.
    snapshot_tables_release();
    thread* main = thread_find(0);
    if (!main) return;
    // depth is the index of the top frame, so depth + 1 frames are saved, and the sp of the top
    // frame tells how much of the stack is in use.
    int32_t depth = main->depth;
    uint32_t stack_count = main->frames[depth].sp;
    save_header_set_int(save_off_depth, depth);
    save_header_set_int(save_off_save_count, save_vars.count);
    save_header_set_int(save_off_local_count, main->var_count);
    save_header_set_int(save_off_stack_count, int32_t(stack_count));
    std::span<const value_slot> groups[] = {{save_vars.entries, std::size_t(save_vars.count)},
                                            {main->vars, std::size_t(main->var_count)},
                                            {main->stack.slots, stack_count}};
    // A pass of its own that ends before the first clone, since one array may stand in several of
    // the groups.
    for (std::span<const value_slot> g : groups)
        for (const value_slot& v : g)
            if (type_is_array(slot_type(v)))
                if (array_object* a = array_find(slot_handle(v), slot_type(v))) a->save_mark = 0;
    std::vector<value_slot>* tables[] = {&snapshot_save_vars, &snapshot_locals, &snapshot_stack};
    for (int g = 0; g < 3; ++g) {
        snapshot_table_fit(*tables[g], uint32_t(groups[g].size()));
        for (std::size_t i = 0; i < groups[g].size(); ++i) value_clone_for_snapshot(&(*tables[g])[i], &groups[g][i]);
    }
    snapshot_frames.clear();
    for (int32_t d = 0; d <= depth; ++d) {
        const call_frame& f = main->frames[d];
        // A frame without an ip, or with one in no known code, gets an empty name and zero
        // positions; save_file_parse refuses such a name.
        const code_range* range = f.ip ? code_locate(f.ip) : nullptr;
        save_frame_record r;
        r.object = range && range->object ? range->object->name : std::string();
        r.ip = relative_to(range, f.ip);
        r.base = int32_t(f.base);
        r.top = int32_t(f.sp);
        r.discard = int32_t(f.discard_result);
        r.line = f.line;
        // The other positions are measured from the range that holds ip as well, because commit
        // adds them to the start of that same code.
        r.on_decide = relative_to(range, f.on_decide);
        r.on_cancel = relative_to(range, f.on_cancel);
        r.on_skip = relative_to(range, f.on_skip);
        r.break_target = relative_to(range, f.break_target);
        r.return_hook = relative_to(range, f.return_hook);
        snapshot_frames.push_back(std::move(r));
    }
    std::memcpy(header_bytes.data(), save_magic, sizeof save_magic);
    audio_state_store(std::span(header_bytes));
    save_header_set_int(save_window_flag_offset, message_window_state());
    std::memcpy(header_bytes.data() + save_backlog_offset, backlog_buffer().data(), backlog_size);
    save_state.snapshot_exists = 1;
}

void save_point_frame_back() {
    // Only the top frame moves, so a load of this snapshot resumes 8 bytes earlier. The test keeps
    // the unsigned position from wrapping below 0.
    if (!snapshot_frames.empty() && snapshot_frames.back().ip >= 8) snapshot_frames.back().ip -= 8;
}

// --- Writer.

std::vector<uint8_t> save_file_bytes() {
    // A thumbnail that doesn't fit its header is left out: 160 x 120 needs exactly 76800 bytes,
    // and with any other number both sides become 0.
    int32_t w = save_header_int(save_off_thumb_w), h = save_header_int(save_off_thumb_h);
    if (w <= 0 || h <= 0 || thumbnail_pixels.size() != std::size_t(w) * std::size_t(h) * 4) w = h = 0;
    save_header_set_int(save_off_thumb_w, w);
    save_header_set_int(save_off_thumb_h, h);
    std::span<const value_slot> groups[] = {snapshot_save_vars, snapshot_locals, snapshot_stack};
    // The counts always describe what follows, whatever a load left in the header.
    save_header_set_int(save_off_depth, int32_t(snapshot_frames.size()) - 1);
    save_header_set_int(save_off_save_count, int32_t(groups[0].size()));
    save_header_set_int(save_off_local_count, int32_t(groups[1].size()));
    save_header_set_int(save_off_stack_count, int32_t(groups[2].size()));
    std::size_t values = groups[0].size() + groups[1].size() + groups[2].size();
    std::size_t thumb = w ? thumbnail_pixels.size() : 0;
    // The sizes of all parts before the blob are known here, so both offsets are fixed before
    // anything is written.
    std::size_t records_at = save_header_size + thumb + snapshot_frames.size() * save_frame_record_size;
    std::size_t blob_at = records_at + values * save_value_record_size;
    // Header, thumbnail, frames and records are placed at their offsets; the blob grows behind them
    // while the records are filled, so nothing is copied twice.
    std::vector<uint8_t> out;
    // 64 bytes a value is an estimate to save regrowth; a larger blob still makes the vector grow.
    out.reserve(blob_at + 64 * values + 4096);
    // The zero fill is needed: a frame name copies just its own bytes and relies on the zeros
    // behind them.
    out.resize(blob_at);
    if (thumb) std::memcpy(out.data() + save_header_size, thumbnail_pixels.data(), thumb);
    // Frame records in place: the name NUL-padded in its 128 zeroed bytes (cut to 127, so one NUL
    // always ends it), then ten words.
    uint8_t* frame = out.data() + save_header_size + thumb;
    for (const save_frame_record& r : snapshot_frames) {
        std::memcpy(frame, r.object.data(), std::min<std::size_t>(r.object.size(), 127));
        uint8_t* word = frame + 128;
        for (uint32_t v : {r.ip, uint32_t(r.base), uint32_t(r.top), uint32_t(r.discard), uint32_t(r.line), r.on_decide,
                           r.on_cancel, r.on_skip, r.break_target, r.return_hook}) {
            store_u32le(word, v);
            word += 4;
        }
        frame += save_frame_record_size;
    }
    blob_writer blob{out, blob_at};
    std::size_t at = records_at;
    for (std::span<const value_slot> g : groups)
        for (const value_slot& v : g) {
            // The words are taken before any store: a store to the bytes may alias the slot.
            uint32_t hash = slot_name_hash(v), type = slot_type(v), bits = slot_bits(v);
            uint32_t third = blob.third(v);
            // Computed only after blob.third, which may have moved the buffer.
            uint8_t* rec = out.data() + at;
            store_u32le(rec, hash);
            store_u32le(rec + 4, type);
            store_u32le(rec + 8, third);
            // A handle means nothing in another run, so objects store 0 and are found again
            // through the third word.
            store_u32le(rec + 12, type_holds_object(type) ? 0 : bits);
            at += save_value_record_size;
        }
    // The blob's size is known only now, which is why the header is copied into its reserved place
    // last.
    save_header_set_int(save_off_blob_size, int32_t(out.size() - blob_at));
    std::memcpy(out.data(), header_bytes.data(), save_header_size);
    return out;
}

bool save_file_write(std::string_view path) {
    // With saving disabled the call counts as done: no file, no box and no system data.
    if (env_loadsavedisable()) return true;
    bool ok = false;
    if (save_state.snapshot_exists && !snapshot_frames.empty()) {
        std::vector<uint8_t> bytes = save_file_bytes();
        os_make_folder(save_path("savedata"));
        ok = os_replace_file(path, bytes, true);
    }
    if (!ok) error_box_text("ファイルの書き込みでエラーが発生しました");
    // Written after a failed save as well.
    system_data_write();
    return ok;
}

// --- Reader.

std::span<const uint8_t> staged_save::thumbnail() const {
    // For a parsed file, where the sides are limited and the pixels known to lie inside. A width
    // of 0 gives an empty span.
    std::size_t w = get_u32(file, save_off_thumb_w), h = get_u32(file, save_off_thumb_h);
    return {file.data() + save_header_size, w * h * 4};
}

// Goes front to back through header, frames, records and blob, then looks up the objects the
// frames name. Each size is held against the bytes left before it is relied on, and the first
// failure gives nullopt. Apart from the frames, the result keeps offsets into the file and no
// copies.
std::optional<staged_save> save_file_parse(std::vector<uint8_t> bytes) {
    std::span<const uint8_t> file(bytes);
    if (file.size() < save_header_size || !magic_ok(file)) return std::nullopt;
    byte_reader r(file, save_header_size);
    int32_t depth = int32_t(get_u32(file, save_off_depth));
    int32_t w = int32_t(get_u32(file, save_off_thumb_w)), ht = int32_t(get_u32(file, save_off_thumb_h));
    int32_t counts[3] = {int32_t(get_u32(file, save_off_save_count)), int32_t(get_u32(file, save_off_local_count)),
                         int32_t(get_u32(file, save_off_stack_count))};
    int32_t blob_size = int32_t(get_u32(file, save_off_blob_size));
    // Read as signed, a count with its top bit set shows up as negative and is refused here. The
    // side limit that follows keeps the thumbnail's byte count from overflowing.
    if (depth < 0 || depth >= max_call_frames || w < 0 || ht < 0 || blob_size < 0) return std::nullopt;
    if (w > save_thumbnail_max_side || ht > save_thumbnail_max_side) return std::nullopt;
    for (int32_t c : counts)
        if (c < 0) return std::nullopt;
    // No pixels follow a header of width 0, whatever its height says.
    if (w != 0) r.skip(std::size_t(w) * std::size_t(ht) * 4);
    if (!r.ok()) return std::nullopt;
    staged_save s;
    uint32_t stack_count = uint32_t(counts[2]);
    s.frames.reserve(std::size_t(depth) + 1);
    for (int32_t d = 0; d <= depth; ++d) {
        std::span<const uint8_t> name = r.bytes(128);
        save_frame_record f;
        f.ip = r.u32();
        f.base = r.i32();
        f.top = r.i32();
        f.discard = r.i32();
        f.line = r.i32();
        f.on_decide = r.u32();
        f.on_cancel = r.u32();
        f.on_skip = r.u32();
        f.break_target = r.u32();
        f.return_hook = r.u32();
        if (!r.ok()) return std::nullopt;
        const void* nul = std::memchr(name.data(), 0, name.size());
        // A name needs at least one character and a NUL within its 128 bytes; the assign below
        // then stops inside the field.
        if (!nul || nul == name.data()) return std::nullopt;
        f.object.assign(reinterpret_cast<const char*>(name.data()));
        // Each frame's part must lie inside the saved stack, and the top frame must end exactly
        // where the stack ends. With 12 values, base 5 and top 9 will do for a lower frame, while
        // the top frame needs top 12.
        if (f.base < 1 || f.top < f.base || uint32_t(f.top) > stack_count) return std::nullopt;
        if (d == depth && uint32_t(f.top) != stack_count) return std::nullopt;
        s.frames.push_back(std::move(f));
    }
    for (int g = 0; g < 3; ++g) {
        // Compared in 64 bits with the bytes left, so a huge count fails before anything is
        // skipped or read.
        if (uint64_t(counts[g]) * save_value_record_size > r.remaining()) return std::nullopt;
        s.records_at[g] = r.pos;
        s.counts[g] = uint32_t(counts[g]);
        r.skip(std::size_t(counts[g]) * save_value_record_size);
    }
    s.blob_at = r.pos;
    s.blob_size = std::size_t(blob_size);
    if (!r.skip(s.blob_size)) return std::nullopt;
    blob_checker c{file.subspan(s.blob_at, s.blob_size), std::move(spare_table)};
    // Gives the table just moved from a definite empty state; a file refused later leaves it that
    // way.
    spare_table = {};
    for (int g = 0; g < 3; ++g)
        if (!c.records(file.subspan(s.records_at[g], std::size_t(s.counts[g]) * save_value_record_size)))
            return std::nullopt;
    // The frames' script objects: names that stay inside the data sets, loaded, every position
    // inside the code.
    for (const save_frame_record& f : s.frames) {
        if (!os_path_is_contained(f.object) || sjis_find_char(f.object, '\\') != std::string_view::npos ||
            sjis_find_char(f.object, '/') != std::string_view::npos)
            return std::nullopt;
        // An object not loaded yet is read only when the data sets hold it: a file naming another
        // one is refused, never answered with the failed-object box that ends the program.
        script_object* object = script_object_find(f.object);
        if (!object && vfs_exists(f.object)) object = load_script_object(f.object);
        if (!object || !object->code) return std::nullopt;
        // The positions are unsigned, so a negative one counts as huge and is refused. For the
        // five besides ip, 0 passes and means unset.
        uint32_t size = object->code->size;
        if (f.ip >= size) return std::nullopt;
        for (uint32_t at : {f.on_decide, f.on_cancel, f.on_skip, f.break_target, f.return_hook})
            if (at != 0 && at >= size) return std::nullopt;
    }
    // Lets commit reserve the restorer's table in one step.
    s.objects = c.seen.size();
    c.seen.clear();
    spare_table = std::move(c.seen);
    // Moved only now, because file and the checker's span look into these bytes up to here.
    s.file = std::move(bytes);
    return s;
}

std::optional<std::vector<uint8_t>> save_read_file(std::string_view path, std::size_t limit) {
    std::vector<uint8_t> bytes;
    if (!os_read_file(path, bytes, limit)) return std::nullopt;
    return bytes;
}

save_stage_result save_file_stage(std::string_view path) {
    // The block of the last load's file is read into again: a load then neither allocates nor
    // clears the bytes it is about to overwrite.
    std::vector<uint8_t> bytes = std::move(spare_file);
    spare_file = {};
    if (!os_read_file(path, bytes)) {
        // Nothing could be read, so the buffer goes back for the next attempt.
        spare_file = std::move(bytes);
        return save_stage_result::missing;
    }
    std::optional<staged_save> s = save_file_parse(std::move(bytes));
    // A refused file leaves an earlier staged load in place.
    if (!s) return save_stage_result::refused;
    pending_load = std::move(s);
    return save_stage_result::staged;
}

bool save_file_stage_bytes(std::span<const uint8_t> file) {
    std::optional<staged_save> s = save_file_parse(std::vector<uint8_t>(file.begin(), file.end()));
    if (!s) return false;
    pending_load = std::move(s);
    return true;
}

bool save_load_staged() { return pending_load.has_value(); }

namespace {

// Room for n more entries in one step, as a load sizes a table for the count it restores (count + n
// + 1024), so the appends never grow it 256 entries at a time. False, the table left as it is, when
// memory runs out: the appends then grow it themselves.
bool table_make_room(var_table& t, uint32_t n) {
    // Asks for headroom beyond the n entries, which is what keeps the appends away from the growth
    // step. When the table must grow, count 0 and n 300 lead to 1324 entries.
    int64_t need = int64_t{t.count} + n + var_table_headroom + 1;
    if (!t.entries) return false;
    if (need <= t.capacity) return true;
    int64_t grown = int64_t{t.count} + n + var_table_initial_capacity;
    // Keeps the block's byte size within int32_t; beyond that the caller goes on with single
    // appends.
    if (grown > INT32_MAX / int64_t{sizeof(value_slot)}) return false;
    void* block = mem_realloc(t.entries, std::size_t(grown) * sizeof(value_slot));
    if (!block) return false;
    t.entries = static_cast<value_slot*>(block);
    t.capacity = int32_t(grown);
    return true;
}

// Puts a checked file into the freshly reset engine; false when a frame's object is gone since it
// was checked (nothing is restored then).
bool commit(const staged_save& s) {
    thread* main = thread_find(0);
    if (!main) return false;
    std::vector<uint32_t> ips;
    ips.reserve(s.frames.size());
    // All addresses are worked out before the first write, so a false result leaves the engine as
    // it was. An address of 0 counts as a failure too.
    for (const save_frame_record& f : s.frames) {
        script_object* object = script_object_find(f.object);
        uint32_t ip = object ? code_address(object, f.ip) : 0;
        if (!ip) return false;
        ips.push_back(ip);
    }
    std::memcpy(header_bytes.data(), s.header().data(), save_header_size);
    // With width 0 the old pixels stay in memory, but save_file_bytes leaves them out because of
    // that width.
    if (save_header_int(save_off_thumb_w) != 0) thumbnail_pixels.assign(s.thumbnail().begin(), s.thumbnail().end());
    save_blob_restorer restorer{s.blob(), std::move(spare_table)};
    spare_table = {};
    restorer.made.reserve(s.objects);
    auto restore_into = [&](var_table& table, int group, uint32_t scope) {
        std::span<const uint8_t> records = s.records(group);
        if (!table_make_room(table, s.counts[group])) {
            // Fallback when no room could be made: append one value at a time and let the table
            // grow itself.
            for (std::size_t at = 0; at < records.size(); at += save_value_record_size)
                var_table_append(table, restorer.restore(records.subspan(at, save_value_record_size), scope));
            return;
        }
        // With the room made no append can reach the growth step, so each slot is written where it
        // goes, word by word: numbers, most of any save, never pass through a whole-slot copy.
        value_slot* out = table.entries + table.count;
        for (std::size_t at = 0; at < records.size(); at += save_value_record_size, ++out) {
            uint32_t type = get_u32(records, at + 4);
            if (type_holds_object(type)) {
                *out = restorer.restore(records.subspan(at, save_value_record_size), scope);
                continue;
            }
            slot_set_name_hash(*out, get_u32(records, at));
            slot_set_type(*out, type);
            slot_set_scope(*out, scope);
            slot_set_bits(*out, get_u32(records, at + 12));
        }
        // Raised once at the end, so new slots count as part of the table only when they are all
        // filled.
        table.count += int32_t(s.counts[group]);
    };
    restore_into(save_vars, 0, scope_save);
    // The thread holds its table as three loose fields. They are borrowed as a var_table and all
    // written back, since the block may have moved and grown.
    var_table locals{main->vars, main->var_count, main->var_capacity};
    restore_into(locals, 1, scope_thread);
    main->vars = locals.entries;
    main->var_count = locals.count;
    main->var_capacity = locals.capacity;
    set_current_thread(main);
    // The pushes go to the current frame of the current thread, so an empty frame 0 is made
    // current first and the stack is rebuilt from the bottom.
    main->depth = 0;
    thread_sync_current_frame();
    main->frames[0].sp = 0;
    std::span<const uint8_t> stack = s.records(2);
    for (std::size_t at = 0; at < stack.size(); at += save_value_record_size)
        vm_push_value(restorer.restore(stack.subspan(at, save_value_record_size), scope_local));
    restorer.made.clear();
    spare_table = std::move(restorer.made);
    for (std::size_t d = 0; d < s.frames.size(); ++d) {
        const save_frame_record& r = s.frames[d];
        call_frame& f = main->frames[d];
        // Where the object's code starts in this run: a saved ip of 40 now at 9040 gives 9000, and
        // an on_skip of 72 then becomes 9072.
        uint32_t code = ips[d] - r.ip;
        f.ip = ips[d];
        f.base = uint32_t(r.base);
        f.sp = uint32_t(r.top);
        f.discard_result = uint32_t(r.discard);
        f.line = r.line;
        f.on_decide = int32_t(r.on_decide) > 0 ? code + r.on_decide : 0;
        f.on_cancel = int32_t(r.on_cancel) > 0 ? code + r.on_cancel : 0;
        f.on_skip = int32_t(r.on_skip) > 0 ? code + r.on_skip : 0;
        f.break_target = r.break_target ? code + r.break_target : 0;
        f.return_hook = r.return_hook ? code + r.return_hook : 0;
    }
    // Set only after the frames are filled in. The second sync is needed because frame 0 was
    // current during the pushes.
    main->depth = int32_t(s.frames.size()) - 1;
    thread_sync_current_frame();
    mark_line_read();
    return true;
}

}  // namespace

int save_file_read() {
    // Without a staged load, or after a failed commit, the switches and the backlog are still set,
    // from the header as it stands. The result is the message window flag in that header.
    bool restored = false;
    if (pending_load) {
        restored = commit(*pending_load);
        // commit has copied what it needs, so this buffer can serve the next load.
        spare_file = std::move(pending_load->file);
    }
    pending_load.reset();
    // The loaded counts have done their work; save_file_bytes sets them again from the snapshot.
    save_header_set_int(save_off_save_count, 0);
    save_header_set_int(save_off_local_count, 0);
    save_header_set_int(save_off_stack_count, 0);
    save_state.menu_enabled = 1;
    save_state.point_enabled = 1;
    std::memcpy(backlog_buffer().data(), header_bytes.data() + save_backlog_offset, backlog_size);
    if (restored) set_current_thread(thread_find(0));
    menu_update_checks();
    return save_header_message_flag();
}

// --- Resets.

void save_snapshot_init() {
    // Leaves a header with nothing but the magic. Without frames save_file_write fails until the
    // next snapshot is taken.
    header_bytes.fill(0);
    std::memcpy(header_bytes.data(), save_magic, sizeof save_magic);
    snapshot_frames.clear();
}

void save_switches_clear() {
    // load_pending isn't among these, so a load already requested stays requested.
    save_state.snapshot_exists = 0;
    save_state.point_enabled = 0;
    save_state.menu_enabled = 0;
}

void save_state_clear() {
    // Goes further than save_snapshot_init: the thumbnail, a staged load, the snapshot tables and
    // the spare buffers are dropped too, and the header loses even its magic.
    save_state = {};
    header_bytes.fill(0);
    thumbnail_pixels.clear();
    snapshot_frames.clear();
    pending_load.reset();
    spare_file = {};
    spare_table = {};
    snapshot_tables_release();
}

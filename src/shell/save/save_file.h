// Save files: the snapshot of the script state taken at the last save point, its file form, the
// writer and the staged reader.
//
// A save file is the 42,336-byte header (magic, title, counts, audio state, message-window flag,
// backlog), the thumbnail (W x H pixels B, G, R, 0, rows top first), the main thread's D + 1 frame
// records of 168 bytes, the save-scope, local and value-stack records (16 bytes each: name hash,
// type, third word, value) and the blob of strings and arrays they refer to. Little-endian, field by
// field.
//
// Loading is staged: a file is read and checked whole into a staged_save before anything live
// changes (save_file_stage), and the run cycle commits it to the freshly reset engine
// (save_file_read). A refused file changes nothing.
//
// Main thread only.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/hook_table.h"
#include "core/vm/value.h"

constexpr std::size_t save_header_size = 42336;
constexpr std::size_t save_title_size = 512;
constexpr std::size_t save_audio_offset = 556;
constexpr std::size_t save_audio_size = 1776;
constexpr std::size_t save_window_flag_offset = 2332;
constexpr std::size_t save_backlog_offset = 2336;
constexpr std::size_t save_frame_record_size = 168;
constexpr std::size_t save_value_record_size = 16;
inline constexpr char save_magic[16] = "BrivelSavV1.105";
// Header field offsets.
constexpr std::size_t save_off_depth = 528, save_off_thumb_w = 532, save_off_thumb_h = 536,
                      save_off_save_count = 540, save_off_local_count = 544, save_off_stack_count = 548,
                      save_off_blob_size = 552;
// The largest thumbnail side a file may give; no game comes near it.
constexpr int32_t save_thumbnail_max_side = 4096;

using save_header_bytes = std::array<uint8_t, save_header_size>;

// The header of the last snapshot, or of the file a load read.
save_header_bytes& save_header();
int32_t save_header_int(std::size_t offset);
void save_header_set_int(std::size_t offset, int32_t value);
std::string save_header_title();
void save_header_set_title(std::string_view title);
int32_t save_header_message_flag();

// The three save switches and the pending load.
struct save_switches {
    int32_t snapshot_exists = 0;
    int32_t point_enabled = 0;
    int32_t menu_enabled = 0;
    int32_t load_pending = 0;
};
extern save_switches save_state;

// The thumbnail of the next save: W x H x 4 bytes (W and H are the header's), empty for none.
std::vector<uint8_t>& save_thumbnail();

// One frame of the main thread as a file holds it (code positions relative to its object's code).
struct save_frame_record {
    std::string object;  // the script object's name
    uint32_t ip;
    int32_t base, top, discard, line;
    uint32_t on_decide, on_cancel, on_skip, break_target, return_hook;
};

// --- The blob: strings and arrays written once each, referenced by offset.

// Appends the blob records of the values in order and gives every object value's record offset in
// third (one entry per value; unused for numbers). Objects shared by several values are written once.
void save_blob_build(std::span<const std::span<const value_slot>> groups, std::vector<uint8_t>& blob,
                     std::vector<std::vector<uint32_t>>& third);

// Blob offsets to what a load learnt of the record there: the kind the check took it for and the
// object restored from it. A writer puts each record behind the last at its first reference, so
// records first met in rising order are kept in that order in one array, found again by binary
// search; any other offset goes to a flat open-addressed table, no node per entry. Offsets stay
// below 2^31 (the blob size is an i32), so offset + 1 never wraps and key 0 marks an empty place.
struct save_offset_table {
    // The handle of a place no value has been restored from yet; no object table comes near it.
    static constexpr uint32_t unmade = 0xFFFFFFFFu;
    struct place {
        uint32_t key;  // offset + 1
        uint32_t kind;
        uint32_t handle;
    };
    std::vector<place> in_order;  // keys rising
    std::vector<place> scattered;
    std::size_t scattered_used = 0;
    int shift = 32;  // 32 - log2 of the scattered places

    // The place of offset, entered with kind and no handle when absent; fresh tells which. The
    // reference holds until the next insertion. An offset above every ordered key is above every
    // scattered one too, which entered below the ordered key last before it: it is new.
    place& find_or_add(uint32_t offset, uint32_t kind, bool& fresh) {
        if (in_order.empty() || offset + 1 > in_order.back().key) {
            fresh = true;
            return in_order.emplace_back(place{offset + 1, kind, unmade});
        }
        return find_or_add_below(offset, kind, fresh);
    }
    // Distinct offsets entered.
    std::size_t size() const { return in_order.size() + scattered_used; }
    // Room for n offsets met in rising order.
    void reserve(std::size_t n) { in_order.reserve(n); }
    // No entries, the blocks kept for the next load.
    void clear();
    // find_or_add for an offset at or below the last ordered one.
    place& find_or_add_below(uint32_t offset, uint32_t kind, bool& fresh);
    // Twice the scattered places (256 at first), the entries placed again.
    void grow_scattered();
};

// True when every object record in the records is well formed inside the blob.
bool save_blob_valid(std::span<const uint8_t> records, std::span<const uint8_t> blob);
// Restores the records into new values (scope as given) through out; objects shared in the file are
// shared again. The records must have passed save_blob_valid.
struct save_blob_restorer {
    std::span<const uint8_t> blob;
    save_offset_table made;  // blob offset -> handle made in this load
    value_slot restore(std::span<const uint8_t> record, uint32_t scope);
};

// --- The snapshot and the writer.

// The save point's snapshot of the main thread, the save scope, the audio, the window flag and the
// backlog.
void save_snapshot_take();
// Moves the snapshot's top frame back onto the 8-byte call of the save point that took it.
void save_point_frame_back();
// The bytes of a save file from the last snapshot.
std::vector<uint8_t> save_file_bytes();
// Writes the last snapshot to path, then the system data file. False (after the write-error box)
// when nothing was written: no snapshot taken in this run, or a failed step. With LOADSAVEDISABLE
// it does nothing and answers true.
bool save_file_write(std::string_view path);

// --- The staged reader.

struct staged_save {
    std::vector<uint8_t> file;  // the whole file; the parts below lie inside it
    std::vector<save_frame_record> frames;
    std::size_t records_at[3] = {};  // save-scope, local and value-stack records
    uint32_t counts[3] = {};
    std::size_t blob_at = 0, blob_size = 0;
    std::size_t objects = 0;  // distinct blob records the values reach

    std::span<const uint8_t> header() const { return {file.data(), save_header_size}; }
    std::span<const uint8_t> thumbnail() const;
    std::span<const uint8_t> records(int group) const {
        return {file.data() + records_at[group], std::size_t(counts[group]) * save_value_record_size};
    }
    std::span<const uint8_t> blob() const { return {file.data() + blob_at, blob_size}; }
};
// Checks a whole file, kept in the staged load without a copy; none when it is refused. Loads the
// script objects its frames name.
std::optional<staged_save> save_file_parse(std::vector<uint8_t> file);
// Why a staged load failed: the file cannot be read, or it is not a good save file.
enum class save_stage_result { staged, missing, refused };
// Reads and checks the file at path and keeps it as the pending load. The file's block and the
// offset table of a committed load are kept for the next one, so loads of one game allocate no
// buffers of their own after the first.
save_stage_result save_file_stage(std::string_view path);
// The same for the bytes of a file: true when they were taken as the pending load.
bool save_file_stage_bytes(std::span<const uint8_t> file);
bool save_load_staged();
// The run cycle's read step after the reset: commits the pending load (when one is staged), then the
// switches, the backlog and the menu; gives the message-window flag.
int save_file_read();

// The bytes of a file, at most limit of them; none when it cannot be opened or read.
std::optional<std::vector<uint8_t>> save_read_file(std::string_view path, std::size_t limit = SIZE_MAX);


// The first reset: the header cleared with its magic. Every reset: the switches cleared.
void save_snapshot_init();
void save_switches_clear();
// Everything back to program start (tests).
void save_state_clear();

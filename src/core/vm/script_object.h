// Script objects: the compiled scripts (".bvo") of a game, and the code space they are loaded into.
//
// Script object file, little-endian, every field read in this order:
//
//   offset    size  field
//   0         16    magic "BrivelObjV1.000" + NUL (plain code) or "BrivelObjX1.000" + NUL (scrambled)
//   16        4     u32 entry offset: code offset of the entry function, 0xFFFFFFFF for none
//   20        4     u32 line count (sizes the object's read marks)
//   24        4     u32 function count N
//   28        8N    N x { u32 name hash, u32 code offset }; the hash is crc32_str of
//                   "$" + name + "@" + group, as in "$init@GLOBAL"
//   28 + 8N   4     u32 code size S
//   32 + 8N   S     code; scrambled: byte j XORed with byte j mod 1024 of the object key stream
//
// Bytes after the code are ignored. A file is refused when it is shorter than its fields say, when its
// magic differs from both in any byte, when an offset (entry or function) does not lie inside the code,
// or when it is scrambled and no object key is loaded.
//
// Code space. Frames, click targets, event handlers, restart addresses and the call caches inside the
// code hold 32-bit code addresses. Every loaded version of an object's code gets its own range of one
// 32-bit space, never reused during the run: 0 is never a code address, the ranges ascend in load order
// with a gap between neighbours, and an address is turned back into (range, offset) by code_locate.
// When a loose file changes and its object is read again in place, the old range is retired, not
// freed: frames and caches that still hold its addresses keep finding the old code, which stays
// readable (and writable for its hints and caches) until the program ends. The interpreter never calls
// into a retired range: a call cache that points into one is resolved afresh.
//
// The object list holds every loaded object, newest first, and is never pruned.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct read_mark_record;
struct script_object;

inline constexpr char object_magic_plain[16] = "BrivelObjV1.000";
inline constexpr char object_magic_scrambled[16] = "BrivelObjX1.000";
constexpr uint32_t object_no_entry = 0xFFFFFFFFu;
constexpr std::size_t script_object_name_max = 127;

struct function_entry {
    uint32_t name_hash;
    uint32_t offset;  // from the first byte of the code
};

// One loaded version of an object's code.
struct code_range {
    uint32_t start;  // code address of byte 0
    uint32_t size;
    // The code, descrambled, followed by two bytes 0xFF (not part of the code: a fetch at the end reads
    // them as no opcode). The interpreter rewrites hints and call caches in it.
    std::vector<uint8_t> bytes;
    // Offsets of the opcode words rewritten to fused codes (fusion.h), ascending.
    std::vector<uint32_t> fused;
    // The same as a byte per code byte (1 where a word was rewritten), for the run loop.
    std::vector<uint8_t> fused_map;
    script_object* object;       // the object it was loaded for
    bool retired;                // the object has been read again since
};

struct script_object {
    std::string name;       // base name + ".BVO", upper case ("START.BVO"), at most 127 characters
    uint64_t file_time;     // last-write time of the loose file when read; 0 inside an archive
    uint32_t name_crc;      // crc32_str of name
    uint32_t entry_offset;  // object_no_entry for none
    uint32_t line_count;
    read_mark_record* marks;  // the object's read marks (read_mark_record_get after every read), or null
    std::vector<function_entry> functions;
    code_range* code;  // the current version
};

// A file as read and checked, before anything live changes.
struct script_object_file {
    bool scrambled;
    uint32_t entry_offset;
    uint32_t line_count;
    std::vector<function_entry> functions;
    std::vector<uint8_t> code;  // descrambled
};

// Reads and checks a whole file; none when it is refused (rules above).
std::optional<script_object_file> script_object_read(std::span<const uint8_t> file);

// The object name for a script name or path: the file-name part without drive, folders and extension,
// ".bvo" appended, in upper case ("scripts\start.bvs" gives "START.BVO"). Not cut to the maximum.
std::string script_object_name(std::string_view name_or_path);

// Loads an object: the loaded one while its file time is unchanged; otherwise it reads the file (the
// object is read again into the same record when it was loaded before). A missing name registers the
// sets "scenario", "scenario9" ... "scenario1" and looks again. A file that is missing or refused shows
// "BrivelObj : ファイル [%s] の読み込みで失敗しました" with Retry and Cancel; Retry tries again, Cancel
// ends the program. A scrambled file met while the game has no key file adds a second line naming the
// key file, which is looked for again on every attempt. A name longer than 127 characters is reported
// and cannot load.
script_object* load_script_object(std::string_view name_or_path);

// Installs a checked file under an object name (as script_object_name makes it): a new record at the
// head of the list, or the record of that name read again in place. Null when the code space is used up.
script_object* script_object_install(std::string_view name, script_object_file file, uint64_t file_time);
// script_object_read, then script_object_install under script_object_name(name). Null for a refused
// file. Tests that assemble objects in memory load them this way.
script_object* script_object_load_bytes(std::string_view name, std::span<const uint8_t> file,
                                        uint64_t file_time = 0);

// The object of that name (compared ignoring case), or null.
script_object* script_object_find(std::string_view name);
// The list, newest first.
const std::vector<std::unique_ptr<script_object>>& script_objects();

// --- Code addresses.

// The range (current or retired) that holds the address, or null.
code_range* code_locate(uint32_t address);
// The object whose current code holds the address, or whose retired code does; null for none.
script_object* find_script_object_by_code(uint32_t address);
// find_script_object_by_code of the current frame's ip.
script_object* current_script_object();
// The address of an offset in the object's current code; 0 when the offset lies outside it.
uint32_t code_address(const script_object* object, uint32_t offset);
// The address of the object's entry function; 0 when it has none.
uint32_t script_entry_address(const script_object* object);

// --- Functions.

// The code address of a function: first in the object that holds the current frame's ip, then in every
// object, newest first, each in table order. None found: run_mode becomes 0 and
// "関数 [%08X] がメモリ上に発見できませんでした。..." is reported again after every Retry; only Cancel,
// which ends the program, leaves.
uint32_t find_function(uint32_t name_hash);
// The same search without the report: 0 when no object holds the function.
uint32_t lookup_function(uint32_t name_hash);
// The same search in one object only.
uint32_t lookup_function_in(const script_object* object, uint32_t name_hash);

// Forgets every object and range (tests).
void script_objects_clear();

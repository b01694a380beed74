// The system data file: the persistent (system-scope) variables and the seen table, which outlive
// every save slot.
//
// File "savedata\brivel_system.bvd" under the save base: magic "BrivelSysV1.100" and its NUL, i32
// record count, i32 blob size, the seen table (10,000 u32 keys, 0 free), then the records and the
// blob in the save file's forms. Little-endian.
//
// Seen keys are crc32 of a name cut at its first "." and lower-cased (double-byte characters kept),
// filled from the front and never removed.
//
// Main thread only.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/vm/builtin.h"

constexpr std::size_t system_data_header_size = 40024;
constexpr int seen_table_size = 10000;
inline constexpr char system_data_magic[16] = "BrivelSysV1.100";

std::array<uint32_t, seen_table_size>& seen_table();
// The key of a name: cut at its first ".", at most 263 bytes, lower-cased, crc32.
uint32_t seen_key(std::string_view name);
// 0 when the key is (now) in the table, -1 when the table is full.
int seen_register(std::string_view name);
bool seen_contains(std::string_view name);

// The path of the file.
std::string system_data_path();

// The first reset: reads the file into the system scope and the seen table (once per run, while the
// system scope does not exist yet). A missing file starts empty; a damaged one starts without
// persistent variables and is copied aside once so that the next write does not destroy it.
void system_data_read();
// Writes the file when at least one persistent variable exists (not with LOADSAVEDISABLE). False
// when a write was due and failed.
bool system_data_write();

// The bytes of a system data file from the system scope and the seen table.
std::vector<uint8_t> system_data_bytes();
// What a good file holds, checked whole before anything live changes.
struct system_data_contents {
    std::array<uint32_t, seen_table_size> seen;
    std::vector<uint8_t> records, blob;
};
enum class system_data_verdict { good, bad_header, bad_body };
system_data_verdict system_data_parse(std::span<const uint8_t> file, system_data_contents& out);

// set_view and seen_check.
std::span<const builtin_entry> system_data_builtins();

// The seen table emptied, the copied-aside mark forgotten (tests).
void system_data_state_clear();

// Read marks: per compiled script and per source line, whether the player has seen the line.
//
// Each script object with lines has one record, found by the object's name ignoring case and made
// afresh when the object's line count changes (the marks of a recompiled script are dropped). The line
// opcode of the main thread tests and sets the bit of its line, which is what read skip lives on. The
// records persist in "savedata\brivel_readmark.bvd" under the save base folder (read_mark_file.h): read
// at the first script reset, written at the orderly end unless LOADSAVEDISABLE is set.
//
// The file's records reach every object, whenever it was loaded: a record made for an object loaded
// before the file was read takes in the file's marks of that script (same line count), so an early
// load never hides what the player read in earlier runs. A damaged file gives the records before the
// damage; the first damaged file is kept beside the new one as "brivel_readmark.bvd.bad" when the
// file is next written, and a later damaged file never replaces that copy.
//
// Call frames and script objects keep pointers to records. A record that is dropped (a changed line
// count, the end of the run) leaves the list but stays allocated until read_marks_clear, so a frame
// that still points at it marks lines nobody will write.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "core/vm/builtin.h"
#include "core/vm/read_mark_file.h"

struct read_mark_record {
    read_mark_entry marks;  // name, line count and bitmap
};

// The file's relative path under the save base folder.
inline constexpr char read_mark_file_name[] = "savedata\\brivel_readmark.bvd";

// The kept copy of a damaged file, beside it.
inline constexpr char read_mark_damaged_copy_name[] = "savedata\\brivel_readmark.bvd.bad";
// Scripts with more lines than this get no record: line numbers are 16-bit, so such a bitmap could
// only be large, never useful.
constexpr uint32_t read_mark_line_count_max = 1u << 24;

// First call of the run only: reads the file and puts its records in front of the list. An entry whose
// name already has a record adds its marks to it when the line counts agree and is dropped when they
// differ. A missing file changes nothing; a damaged one gives its entries before the damage.
void read_marks_load();
// The record of a script object: the existing one for an equal line count; none for line count 0 or
// above read_mark_line_count_max (an existing record is dropped); otherwise a new all-clear record in
// place of one of another line count.
read_mark_record* read_mark_record_get(std::string_view name, uint32_t line_count);
// The record of that name (ignoring case), or null.
read_mark_record* read_mark_record_find(std::string_view name);
// Takes a record out of the list.
void read_mark_record_free(read_mark_record* record);
// At the orderly end: makes the "savedata" folder, then writes every record, newest first, into the
// file (replaced whole) unless the list is empty, LOADSAVEDISABLE is set or the file already holds
// the same entries (in any order), as it does after a run that marked no new line. The list is then empty,
// except after a failed write: the records stay, so a later call can still write them. Write failures
// are silent.
void save_readmarks();
// Tests and sets the bit of a line; its old value. A line outside the bitmap is ignored (0).
int read_mark_line(read_mark_record* record, int32_t line);
// The records, newest first.
std::span<read_mark_record* const> read_mark_records();

// The read-mark built-in.
std::span<const builtin_entry> read_mark_builtins();

// Forgets every record and the loaded and damaged flags (tests).
void read_marks_clear();

// Script variables and their four scopes.
//
// A variable is a value_slot found by the crc32 of its full name ("$init@GLOBAL"). Each scope keeps its
// variables in its own place:
//   0 system  system_vars, read from the system data file on the first reset and kept for the run
//   1 save    save_vars, created empty on the first reset and emptied at every later one
//   2 thread  the current thread's own table (thread::vars)
//   3 local   the current thread's value stack: entry base + offset of the current call frame
//
// Tables are unordered arrays searched from index 0; a new variable is appended, and after an append
// that leaves count >= capacity - 8 the table grows by 256 entries. Tables never shrink. A hash that
// occurs twice in a table is found at its first entry only.
//
// The index hint is the signed 16-bit word beside every variable operand in the code. For scopes 0 and
// 1 it caches the variable's table index (rewritten whenever the search finds another one), for scope 3
// it is the offset from base (0, 1, ... the locals, -1 the argument count, -2, -3, ... the arguments),
// and scope 2 does not use it.
//
// A local offset reaches only the entries of the current frame: from the caller's stack top (the first
// argument's position; entry 0 in a thread's bottom frame) up to the entry below sp. Any other offset
// finds nothing.
//
// Pointers returned here stay valid until the next variable is created in the same table (scopes 0 to
// 2) or the next push (scope 3).
#pragma once
#include <cstdint>

#include "core/vm/value.h"

struct var_table {
    value_slot* entries;  // mem_alloc block of capacity entries
    int32_t count;
    int32_t capacity;
};

constexpr int32_t var_table_initial_capacity = 1024;
constexpr int32_t var_table_growth = 256;
constexpr int32_t var_table_headroom = 8;

extern var_table system_vars;  // scope 0
extern var_table save_vars;    // scope 1

// The lookup key: name_hash and scope set (and, for creation, nothing else: a new variable is an int 0).
// With a hint pointer the hint is checked first and rewritten as described above; hint may be null for
// scopes 0 to 2. Scope 3 needs the hint; any scope above 3 finds nothing.
value_slot* var_find(const value_slot& key, int16_t* hint);

// As var_find; a miss in scopes 0 to 2 appends a new entry (name_hash and scope of the key, type int,
// value 0) and returns it for the caller to fill, storing its index into the hint. Null only for a
// scope-3 offset outside the frame, a scope above 3, or a table that could not grow.
value_slot* var_find_or_create(const value_slot& key, int16_t* hint);

// Stores a whole slot: var_find_or_create, release of the old value, then the 16 bytes of slot are
// copied in (the variable takes over slot's reference). Returns the variable; null (and slot's
// reference still the caller's) when var_find_or_create found no place.
value_slot* var_set(const value_slot& slot, int16_t* hint);

// The first match in scope 0, then scope 1, then the current thread's scope 2.
value_slot* var_find_global(uint32_t name_hash);
// The first match in scope 0, then scope 1.
value_slot* var_find_persistent(uint32_t name_hash);

// The fast part of the lookup for scopes 0 and 1: the hinted entry when it holds the hash.
inline value_slot* var_hinted(const var_table& table, uint32_t name_hash, int16_t hint) {
    if (hint >= 0 && hint < table.count && table.entries[hint].name_hash == name_hash) return table.entries + hint;
    return nullptr;
}

// --- Tables.

// An empty table of the given capacity; false (table left empty, capacity 0) when memory ran out.
bool var_table_create(var_table& table, int32_t capacity);
// Releases every value and sets the count to 0; the capacity stays.
void var_table_release(var_table& table);
// Releases every value and frees the block.
void var_table_free(var_table& table);
// Appends a slot as it is (the table takes over its reference), applying the growth rule. Null when the
// table is full and could not grow. Readers that build a table from a file use this.
value_slot* var_table_append(var_table& table, const value_slot& slot);

// The save-scope table at a reset: created empty (capacity 1024) the first time, later every value is
// released and the count set to 0.
void save_vars_reset();

// The thread-scope table of a thread record: the same operations on its vars, var_count and
// var_capacity.
struct thread;
bool thread_vars_create(thread* t);
void thread_vars_free(thread* t);

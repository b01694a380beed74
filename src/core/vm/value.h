// Script values. Every datum of the script machine is a value_slot of four 32-bit words: variables, the
// entries of each thread's value stack, built-in arguments and results, and the records of save
// snapshots. Strings and arrays live outside the slot in reference-counted objects of one global object
// table; the slot's value word holds the object's 32-bit handle, never a pointer.
//
// Ownership: a slot of type 2 to 5 owns one reference to its object. Copying a slot into a second holder
// adds a reference (value_copy_ref); overwriting or discarding it releases one (value_release). Moving a
// slot as its 16 bytes (vm_push_value, var_set) hands the reference over. An element of a string array
// owns one reference to its string.
//
// Handle 0 is no object. A failed allocation leaves handle 0 in the slot; every reader takes a string
// handle that finds nothing as the empty string. Handles of freed objects are handed out again, so a
// handle is only meaningful while some holder owns a reference. Never keep a string_object* or
// array_object* across a call that may create or free objects.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Value types (the type word).
constexpr uint32_t type_int = 0;
constexpr uint32_t type_float = 1;
constexpr uint32_t type_string = 2;
constexpr uint32_t type_int_array = 3;
constexpr uint32_t type_float_array = 4;
constexpr uint32_t type_string_array = 5;

// Scopes (the scope word). Every value-stack entry has scope_local.
constexpr uint32_t scope_system = 0;
constexpr uint32_t scope_save = 1;
constexpr uint32_t scope_thread = 2;
constexpr uint32_t scope_local = 3;

// True for the types whose value word is an object handle (2 to 5).
constexpr bool type_holds_object(uint32_t type) { return type - type_string <= type_string_array - type_string; }
constexpr bool type_is_array(uint32_t type) { return type - type_int_array <= type_string_array - type_int_array; }

// One script value: 16 bytes, four 32-bit words in this order. Code reads and writes the words only
// through the slot_ accessors below.
//   name_hash  crc32_str of the variable's full name ("$init@GLOBAL"); stale in a value-stack entry
//   type       type_int ... type_string_array
//   scope      scope_system ... scope_local
//   value      the int, the float's IEEE single bits, or a string/array handle
struct value_slot {
    uint32_t name_hash;
    uint32_t type;
    uint32_t scope;
    uint32_t value;
};
static_assert(sizeof(value_slot) == 16);
static_assert(alignof(value_slot) == 4);

inline uint32_t slot_name_hash(const value_slot& s) { return s.name_hash; }
inline uint32_t slot_type(const value_slot& s) { return s.type; }
inline uint32_t slot_scope(const value_slot& s) { return s.scope; }
inline int32_t slot_int(const value_slot& s) { return static_cast<int32_t>(s.value); }
inline float slot_float(const value_slot& s) { return std::bit_cast<float>(s.value); }
inline uint32_t slot_handle(const value_slot& s) { return s.value; }
inline uint32_t slot_bits(const value_slot& s) { return s.value; }

inline void slot_set_name_hash(value_slot& s, uint32_t hash) { s.name_hash = hash; }
inline void slot_set_type(value_slot& s, uint32_t type) { s.type = type; }
inline void slot_set_scope(value_slot& s, uint32_t scope) { s.scope = scope; }
// These three set the type word together with the value word.
inline void slot_set_int(value_slot& s, int32_t v) {
    s.type = type_int;
    s.value = static_cast<uint32_t>(v);
}
inline void slot_set_float(value_slot& s, float v) {
    s.type = type_float;
    s.value = std::bit_cast<uint32_t>(v);
}
inline void slot_set_object(value_slot& s, uint32_t type, uint32_t handle) {
    s.type = type;
    s.value = handle;
}
// The value word alone.
inline void slot_set_handle(value_slot& s, uint32_t handle) { s.value = handle; }
inline void slot_set_bits(value_slot& s, uint32_t bits) { s.value = bits; }

// A string: header, then size bytes of Shift-JIS text ending in NUL (the empty string has size 1).
//   refcount   holders (slots and string-array elements)
struct string_object {
    int32_t refcount;
    uint32_t size;
};
static_assert(sizeof(string_object) == 8);
inline char* string_chars(string_object* s) { return reinterpret_cast<char*>(s + 1); }
inline const char* string_chars(const string_object* s) { return reinterpret_cast<const char*>(s + 1); }

// An array of one to three dimensions, stored right-aligned: n elements are (1, 1, n), a × b are
// (1, a, b); sizes not in use are 1; the last dimension varies fastest. dim_outer 0 marks an array that
// never received its sizes. Elements are 32 bits: ints, float bits, or string handles (string arrays; 0
// is a null element). Every array object holds at least one element, so element 0 always exists even
// when a size is 0.
//   refcount   holders (slots)
//   save_mark  scratch word of value_clone_for_snapshot: the handle of this array's copy in the
//              snapshot being taken, 0 while none was made
struct array_object {
    int32_t refcount;
    int32_t save_mark;
    uint32_t dim_outer;
    uint32_t dim_middle;
    uint32_t dim_inner;
};
static_assert(sizeof(array_object) == 20);
inline uint32_t* array_elements(array_object* a) { return reinterpret_cast<uint32_t*>(a + 1); }
inline const uint32_t* array_elements(const array_object* a) { return reinterpret_cast<const uint32_t*>(a + 1); }

// The most elements an array may have, so that every folded element index fits a script int.
constexpr uint64_t array_max_elements = 0x3FFFFFFF;

// dim_outer × dim_middle × dim_inner (0 when a size is 0).
inline uint32_t array_element_count(const array_object* a) { return a->dim_outer * a->dim_middle * a->dim_inner; }

// The longest text a string may hold, 16 MiB. No game comes near it; a script that doubles a string
// in a loop meets it long before memory runs out.
constexpr std::size_t string_max_length = std::size_t{16} << 20;

// --- Creation. Each returns a new object with refcount 1 (an array with save_mark 0), or handle 0 when
// memory ran out (mem_alloc has shown its message), a text would exceed string_max_length or the sizes
// exceed array_max_elements.

// A string of length bytes copied from text, then a NUL (size = length + 1).
uint32_t string_create(const char* text, std::size_t length);
// A string of the bytes of left followed by those of right, made in place (no intermediate copy).
uint32_t string_create_joined(std::string_view left, std::string_view right);
// The string of handle, when its one holder is the caller and the bytes of left followed by those of
// right fit its block, becomes that text (either part may be the string's own text); false, with
// nothing changed, otherwise.
bool string_join_in_place(uint32_t handle, std::string_view left, std::string_view right);
// A copy of a NUL-terminated text (nullptr: the empty string).
uint32_t string_create(const char* text);
// An array of type_int_array or type_float_array (elements 0) or type_string_array (each element a new
// empty string; elements whose string could not be made are null). Sizes outermost first. Any other
// type gives 0.
uint32_t array_create(uint32_t type, uint32_t dim_outer, uint32_t dim_middle, uint32_t dim_inner);

// --- Lookups: nullptr for handle 0, a freed object or an object of the other kind.

// The global object table, owned by value.cpp: entry h - 1 holds the block of handle h and what it
// is. Read here inline, as nearly every string and array operation starts with a lookup.
enum class object_kind : uint32_t { free, string, number_array, string_array };
struct object_entry {
    void* block;
    object_kind kind;
};
extern std::vector<object_entry> value_objects;

inline void* object_block(uint32_t handle, object_kind kind) {
    uint32_t index = handle - 1u;
    if (index >= value_objects.size() || value_objects[index].kind != kind) return nullptr;
    return value_objects[index].block;
}
inline string_object* string_find(uint32_t handle) {
    return static_cast<string_object*>(object_block(handle, object_kind::string));
}
// type_int_array and type_float_array find number arrays, type_string_array string arrays.
inline array_object* array_find(uint32_t handle, uint32_t type) {
    if (type == type_int_array || type == type_float_array)
        return static_cast<array_object*>(object_block(handle, object_kind::number_array));
    if (type == type_string_array) return static_cast<array_object*>(object_block(handle, object_kind::string_array));
    return nullptr;
}
// The text of a string handle; "" when it finds nothing.
const char* string_text(uint32_t handle);

inline string_object* slot_string(const value_slot& s) {
    return s.type == type_string ? string_find(s.value) : nullptr;
}
inline array_object* slot_array(const value_slot& s) { return array_find(s.value, s.type); }

// Strings and arrays alive now (tests).
std::size_t value_live_objects();
// Frees every string and array and forgets their handles (tests and the fuzz targets: a run ended by
// an intercepted exit unwinds past holders that never release what they hold).
void value_objects_clear();

// --- References of bare handles (string-array elements). Unknown handles are ignored.
void string_add_ref(uint32_t handle);
void string_release(uint32_t handle);

// --- Slot operations.

// Releases one reference of a type 2 to 5 value; releasing the last frees the object, and a string
// array then releases each element (null elements skipped). Types 0 and 1 do nothing. The slot itself
// is left as it was.
void value_release(value_slot* slot);
// Copies the 16 bytes and adds one reference for types 2 to 5. A handle that finds no object of its
// type is copied as 0, so the destination never holds a reference it does not own.
void value_copy_ref(value_slot* dest, const value_slot* src);
// Gives the slot the default of its type without releasing what it held: 0, 0.0, a new empty string,
// a new 1 × 1 × 1 array with element 0, or a 1 × 1 × 1 string array holding a new empty string. Other
// types get value 0.
void value_set_default(value_slot* slot);

// Pops count indices (1 to 3; others are taken as the nearest of them) from the current value stack,
// the last index on top, and folds them into an element index of the array in array_slot. Each index
// wraps modulo its dimension, negative ones counting from the end, so the result is never out of range.
// An array whose dim_outer is 0, or a slot that holds no array, reports "配列が初期化されていません。";
// an array with any size 0 (no elements) gives element 0, which every array object has.
int32_t array_element_index(const value_slot* array_slot, int count);

// Copy for a save snapshot. Strings are shared (one more reference). An array is copied once per
// snapshot: the first clone makes a copy with refcount 1 and records it in the source's save_mark, later
// clones of the same source share that copy. A string array's copy holds new strings with the same
// texts. The save writer clears the save_mark of every array it will clone before the first clone.
void value_clone_for_snapshot(value_slot* dest, const value_slot* src);

// --- Snapshot tables of the last save point: save-scope variables, main-thread locals and value-stack
// entries. Each starts with capacity for 1024 records and grows to count + 256 whenever count reaches
// capacity - 8.
extern std::vector<value_slot> snapshot_save_vars;
extern std::vector<value_slot> snapshot_locals;
extern std::vector<value_slot> snapshot_stack;

// Applies the growth rule for count records and sets the table's count to count (new records zeroed).
// Used on a table that snapshot_tables_release has emptied.
void snapshot_table_fit(std::vector<value_slot>& table, uint32_t count);
// Releases every value of the three tables and sets their counts to 0.
void snapshot_tables_release();

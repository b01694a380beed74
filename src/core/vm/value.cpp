#include "core/vm/value.h"

#include <sanitizer/asan_interface.h>

#include <cstring>
#include <new>

#include "core/diag/memory.h"
#include "core/diag/report_error.h"
#include "core/vm/value_stack.h"

// The global object table. Handle h is entry h - 1, so handle 0 never finds anything and the table
// needs no entry made before the first object.
std::vector<object_entry> value_objects;

namespace {

std::vector<uint32_t> free_handles;

// Reference counts move through unsigned arithmetic: a count that somehow passed INT32_MAX wraps
// instead of being undefined.
void ref_add(int32_t& refcount) { refcount = static_cast<int32_t>(static_cast<uint32_t>(refcount) + 1u); }
bool ref_drop(int32_t& refcount) {
    refcount = static_cast<int32_t>(static_cast<uint32_t>(refcount) - 1u);
    return refcount <= 0;
}

// Any array kind: releasing and cloning follow what the object is, whatever type word its slot has.
array_object* array_find_any(uint32_t handle, object_kind* kind) {
    uint32_t index = handle - 1u;
    if (index >= value_objects.size()) return nullptr;
    const object_entry& e = value_objects[index];
    if (e.kind != object_kind::number_array && e.kind != object_kind::string_array) return nullptr;
    *kind = e.kind;
    return static_cast<array_object*>(e.block);
}

// Enters a block into the table and returns its handle; 0 (with the block freed) when the table itself
// cannot grow. The free list keeps room for every entry, so unregistering never allocates.
uint32_t object_register(void* block, object_kind kind) {
    if (!free_handles.empty()) {
        uint32_t handle = free_handles.back();
        free_handles.pop_back();
        value_objects[handle - 1u] = {block, kind};
        return handle;
    }
    try {
        value_objects.push_back({block, kind});
        free_handles.reserve(value_objects.size());
    } catch (const std::bad_alloc&) {
        if (value_objects.size() > free_handles.capacity()) value_objects.pop_back();
        mem_free(block);
        return 0;
    }
    return static_cast<uint32_t>(value_objects.size());
}

void object_unregister(uint32_t handle) {
    value_objects[handle - 1u] = {nullptr, object_kind::free};
    free_handles.push_back(handle);
}

// Elements an array block holds: its element count, but at least one.
uint32_t array_storage(const array_object* a) {
    uint32_t n = array_element_count(a);
    return n == 0 ? 1u : n;
}

// Allocates and registers an array with its header set and elements zeroed; 0 when the sizes are too
// large or memory ran out.
uint32_t array_alloc(object_kind kind, uint32_t dim_outer, uint32_t dim_middle, uint32_t dim_inner,
                     array_object** out) {
    uint64_t n = uint64_t{dim_outer} * dim_middle;
    if (n > array_max_elements) return 0;  // also keeps the next product within 64 bits
    n *= dim_inner;
    if (n > array_max_elements) return 0;
    if (n == 0) n = 1;
    std::size_t bytes = sizeof(array_object) + static_cast<std::size_t>(n) * 4u;
    auto* a = static_cast<array_object*>(mem_alloc(bytes));
    if (!a) return 0;
    std::memset(a, 0, bytes);
    a->refcount = 1;
    a->dim_outer = dim_outer;
    a->dim_middle = dim_middle;
    a->dim_inner = dim_inner;
    uint32_t handle = object_register(a, kind);
    if (handle) *out = a;
    return handle;
}

void array_free(uint32_t handle, array_object* a, object_kind kind) {
    if (kind == object_kind::string_array) {
        uint32_t n = array_storage(a);
        uint32_t* e = array_elements(a);
        for (uint32_t i = 0; i < n; ++i) string_release(e[i]);
    }
    object_unregister(handle);
    mem_free(a);
}

void array_release(uint32_t handle) {
    object_kind kind;
    array_object* a = array_find_any(handle, &kind);
    if (a && ref_drop(a->refcount)) array_free(handle, a, kind);
}

// Index reduction modulo a nonzero size; a negative remainder counts from the end. Indices already in
// range, the usual case, cost no division.
uint32_t wrap_index(int32_t index, uint32_t size) {
    if (static_cast<uint32_t>(index) < size) return static_cast<uint32_t>(index);
    int64_t r = int64_t{index} % int64_t{size};
    if (r < 0) r += size;
    return static_cast<uint32_t>(r);
}

// Takes the top entry of the current value stack as an index. Index entries are ints; should anything
// else be there, popping still releases its reference.
int32_t pop_index() {
    int32_t v = slot_int(*vm_top());
    vm_pop();
    return v;
}

// A copy of a string object with the same text; 0 for a null element or when memory ran out.
uint32_t string_copy(uint32_t handle) {
    const string_object* s = string_find(handle);
    if (!s) return handle == 0 ? 0 : string_create("", 0);
    return string_create(string_chars(s), s->size - 1u);
}

}  // namespace

// The bytes of a string's block: header and text rounded up to 16, so that a string replaced by a
// slightly longer text of its only holder often fits its own block (string_join_in_place). A block
// holds at least string_block_bytes(size) for its current size, as a text only ever moves into a
// block that had room for it.
constexpr std::size_t string_block_bytes(std::size_t size) { return (sizeof(string_object) + size + 15u) & ~std::size_t{15}; }

namespace {

// Freed blocks of short strings, one list per block size (16, 32, ... 256 bytes), each block linked
// through its first word. A load makes thousands of short strings right after the reset freed as
// many, and a block taken off a list costs far less than a trip through malloc. A block is filed by
// string_block_bytes of its last size, which it holds at least. At most string_pool_limit bytes
// wait in the lists; the rest go back to the allocator. The sanitizers see a waiting block as freed
// memory, its link word aside.
constexpr std::size_t string_pool_sizes = 16;
constexpr std::size_t string_pool_limit = std::size_t{1} << 20;
struct pooled_block {
    pooled_block* next;
};
pooled_block* string_pool[string_pool_sizes];
std::size_t string_pool_bytes = 0;

string_object* string_block_alloc(std::size_t bytes) {
    std::size_t list = bytes / 16 - 1;
    if (list >= string_pool_sizes || !string_pool[list]) return static_cast<string_object*>(mem_alloc(bytes));
    if (!mem_reuse()) return nullptr;
    pooled_block* b = string_pool[list];
    ASAN_UNPOISON_MEMORY_REGION(b, bytes);
    string_pool[list] = b->next;
    string_pool_bytes -= bytes;
    return reinterpret_cast<string_object*>(b);
}

void string_block_free(string_object* s) {
    std::size_t bytes = string_block_bytes(s->size);
    std::size_t list = bytes / 16 - 1;
    if (list >= string_pool_sizes || string_pool_bytes + bytes > string_pool_limit) {
        mem_free(s);
        return;
    }
    string_pool[list] = new (s) pooled_block{string_pool[list]};
    string_pool_bytes += bytes;
    ASAN_POISON_MEMORY_REGION(reinterpret_cast<char*>(s) + sizeof(pooled_block), bytes - sizeof(pooled_block));
}

void string_pool_clear() {
    for (pooled_block*& head : string_pool)
        while (pooled_block* b = head) {
            head = b->next;
            mem_free(b);
        }
    string_pool_bytes = 0;
}

}  // namespace

uint32_t string_create_joined(std::string_view left, std::string_view right) {
    // Checked one part at a time, so the sum cannot wrap.
    if (left.size() > string_max_length || right.size() > string_max_length - left.size()) return 0;
    std::size_t length = left.size() + right.size();
    string_object* s = string_block_alloc(string_block_bytes(length + 1u));
    if (!s) return 0;
    s->refcount = 1;
    s->size = static_cast<uint32_t>(length + 1u);
    char* text = string_chars(s);
    if (!left.empty()) std::memcpy(text, left.data(), left.size());
    if (!right.empty()) std::memcpy(text + left.size(), right.data(), right.size());
    text[length] = '\0';
    return object_register(s, object_kind::string);
}

bool string_join_in_place(uint32_t handle, std::string_view left, std::string_view right) {
    string_object* s = string_find(handle);
    if (!s || s->refcount != 1 || left.size() > string_max_length || right.size() > string_max_length - left.size())
        return false;
    std::size_t length = left.size() + right.size();
    if (string_block_bytes(length + 1u) > string_block_bytes(s->size)) return false;
    // Either part may be this string's own text: the right part moves first, to where it ends up, and
    // the left part's bytes before it stay where they are until their own move.
    char* text = string_chars(s);
    if (!right.empty()) std::memmove(text + left.size(), right.data(), right.size());
    if (!left.empty()) std::memmove(text, left.data(), left.size());
    text[length] = '\0';
    s->size = static_cast<uint32_t>(length + 1u);
    return true;
}

uint32_t string_create(const char* text, std::size_t length) {
    return string_create_joined(std::string_view(text, length), {});
}

uint32_t string_create(const char* text) {
    if (!text) return string_create("", 0);
    return string_create(text, std::strlen(text));
}

uint32_t array_create(uint32_t type, uint32_t dim_outer, uint32_t dim_middle, uint32_t dim_inner) {
    if (type != type_int_array && type != type_float_array && type != type_string_array) return 0;
    bool strings = type == type_string_array;
    array_object* a = nullptr;
    uint32_t handle = array_alloc(strings ? object_kind::string_array : object_kind::number_array, dim_outer,
                                  dim_middle, dim_inner, &a);
    if (!handle || !strings) return handle;
    // Only string creation runs below, so the block pointer stays valid: strings never move arrays.
    uint32_t n = array_element_count(a);
    for (uint32_t i = 0; i < n; ++i) array_elements(a)[i] = string_create("", 0);
    return handle;
}

const char* string_text(uint32_t handle) {
    const string_object* s = string_find(handle);
    return s ? string_chars(s) : "";
}

std::size_t value_live_objects() { return value_objects.size() - free_handles.size(); }

void value_objects_clear() {
    for (object_entry& e : value_objects)
        if (e.kind != object_kind::free) mem_free(e.block);
    value_objects.clear();
    free_handles.clear();
    string_pool_clear();
}

void string_add_ref(uint32_t handle) {
    if (string_object* s = string_find(handle)) ref_add(s->refcount);
}

void string_release(uint32_t handle) {
    string_object* s = string_find(handle);
    if (s && ref_drop(s->refcount)) {
        object_unregister(handle);
        string_block_free(s);
    }
}

void value_release(value_slot* slot) {
    uint32_t type = slot_type(*slot);
    if (type == type_string)
        string_release(slot_handle(*slot));
    else if (type_is_array(type))
        array_release(slot_handle(*slot));
}

void value_copy_ref(value_slot* dest, const value_slot* src) {
    *dest = *src;
    uint32_t type = slot_type(*src);
    if (type == type_string) {
        if (string_object* s = string_find(slot_handle(*src)))
            ref_add(s->refcount);
        else
            slot_set_handle(*dest, 0);
    } else if (type_is_array(type)) {
        object_kind kind;
        if (array_object* a = array_find_any(slot_handle(*src), &kind))
            ref_add(a->refcount);
        else
            slot_set_handle(*dest, 0);
    }
}

void value_set_default(value_slot* slot) {
    uint32_t type = slot_type(*slot);
    if (type == type_string)
        slot_set_handle(*slot, string_create("", 0));
    else if (type_is_array(type))
        slot_set_handle(*slot, array_create(type, 1, 1, 1));
    else
        slot_set_bits(*slot, 0);
}

int32_t array_element_index(const value_slot* array_slot, int count) {
    if (count < 1) count = 1;
    if (count > 3) count = 3;
    // The sizes are read before popping: popping may release objects.
    uint32_t outer = 0, middle = 0, inner = 0;
    object_kind kind;
    if (type_is_array(slot_type(*array_slot))) {
        if (const array_object* a = array_find_any(slot_handle(*array_slot), &kind)) {
            outer = a->dim_outer;
            middle = a->dim_middle;
            inner = a->dim_inner;
        }
    }
    if (outer == 0) report_error("配列が初期化されていません。");
    int32_t k = pop_index();
    int32_t j = count >= 2 ? pop_index() : 0;
    int32_t i = count == 3 ? pop_index() : 0;
    // No elements: element 0, which every array object holds.
    if (outer == 0 || middle == 0 || inner == 0) return 0;
    uint32_t index = wrap_index(k, inner);
    if (count >= 2) index += wrap_index(j, middle) * inner;
    if (count == 3) index += wrap_index(i, outer) * middle * inner;
    return static_cast<int32_t>(index);
}

void value_clone_for_snapshot(value_slot* dest, const value_slot* src) {
    *dest = *src;
    uint32_t type = slot_type(*src);
    if (type == type_string) {
        value_copy_ref(dest, src);
        return;
    }
    if (!type_is_array(type)) return;
    object_kind kind;
    array_object* a = array_find_any(slot_handle(*src), &kind);
    if (!a) {
        slot_set_handle(*dest, 0);
        return;
    }
    // A copy made earlier in this snapshot. The mark is checked against the table, so a mark left over
    // from elsewhere that finds no array makes a fresh copy instead of a dangling reference.
    if (a->save_mark != 0) {
        uint32_t copy_handle = static_cast<uint32_t>(a->save_mark);
        object_kind copy_kind;
        if (array_object* copy = array_find_any(copy_handle, &copy_kind); copy && copy != a && copy_kind == kind) {
            ref_add(copy->refcount);
            slot_set_handle(*dest, copy_handle);
            return;
        }
    }
    array_object* copy = nullptr;
    uint32_t copy_handle = array_alloc(kind, a->dim_outer, a->dim_middle, a->dim_inner, &copy);
    // The allocation may have grown the object table, but blocks never move: a stays valid.
    slot_set_handle(*dest, copy_handle);
    if (!copy_handle) return;
    uint32_t n = array_storage(a);
    if (kind == object_kind::string_array) {
        for (uint32_t i = 0; i < n; ++i) array_elements(copy)[i] = string_copy(array_elements(a)[i]);
    } else {
        std::memcpy(array_elements(copy), array_elements(a), std::size_t{n} * 4u);
    }
    a->save_mark = static_cast<int32_t>(copy_handle);
}

std::vector<value_slot> snapshot_save_vars;
std::vector<value_slot> snapshot_locals;
std::vector<value_slot> snapshot_stack;

void snapshot_table_fit(std::vector<value_slot>& table, uint32_t count) {
    if (table.capacity() < 1024) table.reserve(1024);
    if (count >= table.capacity() - 8) table.reserve(std::size_t{count} + 256);
    table.resize(count, value_slot{});
}

void snapshot_tables_release() {
    for (std::vector<value_slot>* table : {&snapshot_save_vars, &snapshot_locals, &snapshot_stack}) {
        for (value_slot& slot : *table) value_release(&slot);
        table->clear();
    }
}

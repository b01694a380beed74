/*
 * Finds, creates and overwrites script variables, choosing the storage from the scope word of the
 * key. The system, save and thread tables share the same search, append and release helpers
 * through table_view, while a local is a computed position in the current frame's part of the
 * value stack. Scopes 2 and 3 depend on current_thread, scope 3 also on current_frame, and find
 * nothing while these are null.
 */
#include "core/vm/variables.h"

#include <cstring>

#include "core/diag/memory.h"
#include "core/vm/thread.h"
#include "core/vm/value_stack.h"

var_table system_vars{nullptr, 0, 0};
var_table save_vars{nullptr, 0, 0};

namespace {

// A table seen through references to its three fields, so that the thread record's own fields and the
// global tables share one implementation.
struct table_view {
    // References, so that a block moved by append is seen at once by the owning table or thread
    // record.
    value_slot*& entries;
    int32_t& count;
    int32_t& capacity;
};

table_view view(var_table& t) { return {t.entries, t.count, t.capacity}; }

int32_t search(const table_view& t, uint32_t name_hash) {
    for (int32_t i = 0; i < t.count; ++i)
        if (t.entries[i].name_hash == name_hash) return i;
    return -1;
}

// Appends after checking room; applies the growth step afterwards. Null when the table is full.
value_slot* append(const table_view& t, const value_slot& slot) {
    if (!t.entries || t.count >= t.capacity) return nullptr;
    value_slot* s = t.entries + t.count;
    *s = slot;
    ++t.count;
    // With capacity 1024 the 1016th entry triggers growth to 1280. If that fails the new entry
    // stays, and later appends retry while the last eight places fill up; only then does append
    // return null.
    if (t.count >= t.capacity - var_table_headroom) {
        int64_t grown = int64_t{t.capacity} + var_table_growth;
        if (grown <= INT32_MAX / int64_t{sizeof(value_slot)}) {
            void* block = mem_realloc(t.entries, static_cast<std::size_t>(grown) * sizeof(value_slot));
            if (block) {
                t.entries = static_cast<value_slot*>(block);
                t.capacity = static_cast<int32_t>(grown);
                // The block may have moved, so s is taken again; count already includes the new
                // entry, hence the - 1.
                s = t.entries + t.count - 1;
            }
        }
    }
    return s;
}

// Scopes 0 and 1: the hint first, then the search; the hint follows the entry found.
value_slot* find_hinted(const table_view& t, uint32_t name_hash, int16_t* hint) {
    // The hint is only a guess and may date from before a reset, so its range and the hash stored
    // at that index are both checked before it is used.
    if (hint && *hint >= 0 && *hint < t.count && t.entries[*hint].name_hash == name_hash) return t.entries + *hint;
    int32_t i = search(t, name_hash);
    if (i < 0) return nullptr;
    if (hint) *hint = static_cast<int16_t>(i);
    return t.entries + i;
}

value_slot* find_or_append(const table_view& t, const value_slot& key, int16_t* hint, bool hinted) {
    value_slot* s = nullptr;
    if (hinted) {
        s = find_hinted(t, key.name_hash, hint);
    } else if (int32_t i = search(t, key.name_hash); i >= 0) {
        s = t.entries + i;
    }
    if (s) return s;
    value_slot fresh{};
    slot_set_name_hash(fresh, key.name_hash);
    slot_set_scope(fresh, key.scope);
    slot_set_int(fresh, 0);
    // Read before append raises the count, while count is still the index the new entry will get.
    // If the append fails, the checks in find_hinted reject this hint later.
    if (hinted && hint) *hint = static_cast<int16_t>(t.count);
    return append(t, fresh);
}

// The entry base + offset of the current frame, when it lies inside the frame: at or above the
// caller's stack top and below sp.
value_slot* local_slot(int16_t offset) {
    thread* t = current_thread;
    call_frame* f = current_frame;
    if (!t || !f || !t->stack.slots) return nullptr;
    // Computed in 64 bits so that base 1 with offset -3 gives -2 and fails the floor test instead
    // of wrapping to a huge index.
    int64_t index = int64_t{f->base} + offset;
    uint32_t floor = t->depth > 0 ? t->frames[t->depth - 1].sp : 0;
    if (index < int64_t{floor} || index >= int64_t{f->sp} || index >= int64_t{t->stack.capacity}) return nullptr;
    return t->stack.slots + index;
}

// The old fields are overwritten without being freed, so the table must not own a block when this
// is called. Clearing them first leaves a valid empty table if the allocation fails.
bool table_alloc(const table_view& t, int32_t capacity) {
    t.entries = nullptr;
    t.count = 0;
    t.capacity = 0;
    // Keeps capacity - var_table_headroom positive. At the minimum of 9, the first append already
    // triggers growth to 265.
    if (capacity <= var_table_headroom) capacity = var_table_headroom + 1;
    void* block = mem_alloc(static_cast<std::size_t>(capacity) * sizeof(value_slot));
    if (!block) return false;
    std::memset(block, 0, static_cast<std::size_t>(capacity) * sizeof(value_slot));
    t.entries = static_cast<value_slot*>(block);
    t.capacity = capacity;
    return true;
}

void table_release(const table_view& t) {
    for (int32_t i = 0; i < t.count; ++i) value_release(t.entries + i);
    // The entries keep their old bytes, but a count of 0 hides them from searches and makes hints
    // cached in the code fail their range test.
    t.count = 0;
}

void table_free(const table_view& t) {
    table_release(t);
    mem_free(t.entries);
    t.entries = nullptr;
    t.capacity = 0;
}

}  // namespace

value_slot* var_find(const value_slot& key, int16_t* hint) {
    switch (key.scope) {
    case scope_system:
        return find_hinted(view(system_vars), key.name_hash, hint);
    case scope_save:
        return find_hinted(view(save_vars), key.name_hash, hint);
    case scope_thread: {
        thread* t = current_thread;
        if (!t) return nullptr;
        table_view v{t->vars, t->var_count, t->var_capacity};
        int32_t i = search(v, key.name_hash);
        return i < 0 ? nullptr : t->vars + i;
    }
    case scope_local:
        // The key's hash plays no part here; the offset in hint alone picks the entry.
        return hint ? local_slot(*hint) : nullptr;
    default:
        return nullptr;
    }
}

value_slot* var_find_or_create(const value_slot& key, int16_t* hint) {
    switch (key.scope) {
    case scope_system:
        return find_or_append(view(system_vars), key, hint, true);
    case scope_save:
        return find_or_append(view(save_vars), key, hint, true);
    case scope_thread: {
        thread* t = current_thread;
        if (!t) return nullptr;
        return find_or_append({t->vars, t->var_count, t->var_capacity}, key, nullptr, false);
    }
    case scope_local:
        return hint ? local_slot(*hint) : nullptr;
    default:
        return nullptr;
    }
}

value_slot* var_set(const value_slot& slot, int16_t* hint) {
    value_slot* v = var_find_or_create(slot, hint);
    if (!v) return nullptr;
    // Releasing before the copy works even when slot refers to the object the variable already
    // holds: slot brings a reference of its own, so the object's count cannot reach zero here.
    value_release(v);
    *v = slot;
    return v;
}

value_slot* var_find_global(uint32_t name_hash) {
    if (value_slot* s = var_find_persistent(name_hash)) return s;
    thread* t = current_thread;
    if (!t) return nullptr;
    int32_t i = search({t->vars, t->var_count, t->var_capacity}, name_hash);
    return i < 0 ? nullptr : t->vars + i;
}

value_slot* var_find_persistent(uint32_t name_hash) {
    if (value_slot* s = find_hinted(view(system_vars), name_hash, nullptr)) return s;
    return find_hinted(view(save_vars), name_hash, nullptr);
}

bool var_table_create(var_table& table, int32_t capacity) { return table_alloc(view(table), capacity); }
void var_table_release(var_table& table) { table_release(view(table)); }
void var_table_free(var_table& table) { table_free(view(table)); }
value_slot* var_table_append(var_table& table, const value_slot& slot) { return append(view(table), slot); }

void save_vars_reset() {
    // Also true after an earlier reset whose allocation failed, so the creation is tried again.
    if (!save_vars.entries)
        var_table_create(save_vars, var_table_initial_capacity);
    else
        var_table_release(save_vars);
}

bool thread_vars_create(thread* t) {
    return table_alloc({t->vars, t->var_count, t->var_capacity}, var_table_initial_capacity);
}

void thread_vars_free(thread* t) { table_free({t->vars, t->var_count, t->var_capacity}); }

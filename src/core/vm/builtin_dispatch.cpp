/*
 * Keeps one index of built-ins sorted by id and runs script calls through it. Registration fills
 * the index; after that builtin_dispatch decodes a call's operands, builtin_invoke finds and runs
 * the handler, and builtin_pop_args settles the stack. The index is a plain vector, so a pointer
 * or reference into it must not be kept across a later registration or a clear.
 */
#include "core/vm/builtin_dispatch.h"

#include <algorithm>
#include <vector>

#include "core/diag/report_error.h"
#include "core/files/byte_reader.h"
#include "core/vm/script_object.h"
#include "core/vm/stop_code.h"
#include "core/vm/thread.h"
#include "core/vm/value_stack.h"

namespace {

// Every registered built-in, sorted by id.
std::vector<builtin_entry> index_by_id;

bool id_less(const builtin_entry& e, uint32_t id) { return e.id < id; }

}  // namespace

void builtin_register_table(std::span<const builtin_entry> table) {
    // The table's new ids are sorted on their own and merged in at once, rather than each inserted
    // into the sorted index. Of equal ids the first registration stays: those already indexed, then
    // the first of the table (a stable sort keeps the table's order among equal ids).
    const std::size_t old_size = index_by_id.size();
    // index_by_id grows inside this loop, so the sorted part is remembered as a count and its
    // iterators are made afresh on each pass. The search stops at old_size because the tail behind
    // it is not sorted yet.
    for (const builtin_entry& e : table) {
        auto it = std::lower_bound(index_by_id.begin(), index_by_id.begin() + std::ptrdiff_t(old_size), e.id, id_less);
        if (it == index_by_id.begin() + std::ptrdiff_t(old_size) || it->id != e.id) index_by_id.push_back(e);
    }
    const auto fresh = index_by_id.begin() + std::ptrdiff_t(old_size);
    auto by_id = [](const builtin_entry& a, const builtin_entry& b) { return a.id < b.id; };
    std::stable_sort(fresh, index_by_id.end(), by_id);
    index_by_id.erase(std::unique(fresh, index_by_id.end(),
                                  [](const builtin_entry& a, const builtin_entry& b) { return a.id == b.id; }),
                      index_by_id.end());
    // Both parts are sorted and share no id by now, so ids 2, 9 with fresh 5 become 2, 5, 9, the
    // order builtin_find's binary search needs.
    std::inplace_merge(index_by_id.begin(), index_by_id.begin() + std::ptrdiff_t(old_size), index_by_id.end(), by_id);
}

const builtin_entry* builtin_find(uint32_t id) {
    auto it = std::lower_bound(index_by_id.begin(), index_by_id.end(), id, id_less);
    return it != index_by_id.end() && it->id == id ? &*it : nullptr;
}

std::size_t builtin_count() { return index_by_id.size(); }
// The index is not checked here: it must be below builtin_count().
const builtin_entry& builtin_at(std::size_t index) { return index_by_id[index]; }
void builtin_index_clear() { index_by_id.clear(); }

void builtin_pop_args(uint32_t first, uint32_t end, bool discard) {
    value_slot* s = vm_current_stack.stack->slots;
    uint32_t& sp = *vm_current_stack.sp;
    if (discard) {
        for (uint32_t i = end; i > first; --i) value_release(&s[i - 1]);
        sp = first;
        return;
    }
    if (end <= first) {
        sp = first;
        vm_push_int(0);
        return;
    }
    // With first 3 and end 6, entries 4 and 3 are released, entry 5 moves to 3 and sp becomes 4.
    // The moved entry is not released, as its reference moves with it.
    value_slot result = s[end - 1];
    for (uint32_t i = end - 1; i > first; --i) value_release(&s[i - 1]);
    s[first] = result;
    sp = first + 1;
}

void builtin_invoke(uint32_t id, int32_t argc, bool discard) {
    call_frame* caller = current_frame;
    if (argc < 0) argc = 0;
    // Without this limit first would wrap around below zero. With sp 2 and argc 5, argc becomes 2
    // and first 0.
    if (uint32_t(argc) > caller->sp) argc = int32_t(caller->sp);
    uint32_t first = caller->sp - uint32_t(argc);
    const builtin_entry* e = builtin_find(id);
    if (!e) {
        report_error("組み込み関数[%08X]は定義されていません", id);
        vm_push_int(0);
        builtin_pop_args(first, caller->sp, discard);
        return;
    }
    int waits = e->fn(builtin_call{argc, discard});
    if (e->self_tidying) return;
    // Only self-tidying handlers push frames; a handler that left its frame anyway tidies nothing.
    if (current_frame != caller) return;
    if (waits) {
        while (caller->sp > first + uint32_t(argc)) vm_pop();
        // The ip already stands past the operands, so this step back lands on the opcode: two
        // bytes of opcode and six of operands.
        caller->ip -= builtin_call_length;
        set_stop_code(stop_rerun);
        return;
    }
    // With first 4 and argc 2, sp 7 means entry 6 is the result, while sp 6 means nothing was
    // pushed. If the handler popped below its arguments, first follows sp down so that no entry
    // above the stack's top is released.
    if (caller->sp < first) first = caller->sp;
    if (caller->sp <= first + uint32_t(argc)) vm_push_int(0);
    builtin_pop_args(first, caller->sp, discard);
}

void builtin_dispatch(bool discard) {
    call_frame* f = current_frame;
    const code_range* r = code_locate(f->ip);
    if (!r || r->size - (f->ip - r->start) < 6) {
        report_error("コード位置[%08X]の命令を実行できません", f->ip);
        return;
    }
    const uint8_t* p = r->bytes.data() + (f->ip - r->start);
    uint32_t id = load_u32le(p);
    int32_t argc = int16_t(load_u16le(p + 4));
    // This comes before the handler runs, because the rewind for a wait counts from the address
    // after the operands.
    f->ip += 6;
    builtin_invoke(id, argc, discard);
}

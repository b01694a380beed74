/*
 * Allocates, grows and frees the value stacks of script threads and prints their top entries as
 * text. The inline pushes write their entry first and call the growth step afterwards, so
 * vm_stack_grow runs with the new value already counted in sp. Growth and printing both go through
 * vm_current_stack, and a stack must be bound there before the first push.
 */
#include "core/vm/value_stack.h"

#include <cstring>

#include "core/diag/format_text.h"
#include "core/diag/memory.h"
#include "platform/sjis.h"

namespace {

constexpr std::size_t max_values_text = 2047;

std::string value_text(const value_slot& v) {
    switch (slot_type(v)) {
    case type_int: return format_text("%d ", slot_int(v));
    case type_float: return format_text("%f ", double(slot_float(v)));
    case type_string: return format_text("%s ", string_text(slot_handle(v)));
    case type_int_array: return "[INT_ARRAY] ";
    case type_float_array: return "[FIXED_ARRAY] ";
    case type_string_array: return "[STRING_ARRAY] ";
    default: return {};
    }
}

}  // namespace

vm_stack_binding vm_current_stack{nullptr, nullptr};

bool value_stack_create(value_stack* stack) {
    // Entries are zeroed so that the stale name_hash words of pushed values, which a save snapshot
    // copies, never carry leftover memory.
    std::size_t bytes = std::size_t{value_stack_initial_capacity} * sizeof(value_slot);
    auto* slots = static_cast<value_slot*>(mem_alloc(bytes));
    if (!slots) {
        *stack = {nullptr, 0};
        return false;
    }
    std::memset(slots, 0, bytes);
    slot_set_int(slots[0], 0);
    // Zeroing alone would leave entry 0 with scope_system, which is 0.
    slot_set_scope(slots[0], scope_local);
    *stack = {slots, value_stack_initial_capacity};
    return true;
}

void value_stack_destroy(value_stack* stack, uint32_t sp) {
    if (stack->slots) {
        if (sp > stack->capacity) sp = stack->capacity;
        // Entries from sp upwards are skipped because vm_pop leaves the old handle in the slot;
        // releasing it again would take a reference that belongs to another holder.
        for (uint32_t i = 0; i < sp; ++i) value_release(&stack->slots[i]);
        mem_free(stack->slots);
    }
    *stack = {nullptr, 0};
    if (vm_current_stack.stack == stack) vm_current_stack = {nullptr, nullptr};
}

void vm_set_active_stack(value_stack* stack, uint32_t* sp) { vm_current_stack = {stack, sp}; }

void vm_stack_grow() {
    value_stack* st = vm_current_stack.stack;
    uint32_t& sp = *vm_current_stack.sp;
    uint64_t grown = uint64_t{st->capacity} + value_stack_growth;
    void* block = nullptr;
    if (grown <= UINT32_MAX) block = mem_realloc(st->slots, static_cast<std::size_t>(grown) * sizeof(value_slot));
    if (block) {
        auto* slots = static_cast<value_slot*>(block);
        std::memset(slots + st->capacity, 0, std::size_t{value_stack_growth} * sizeof(value_slot));
        st->slots = slots;
        st->capacity = static_cast<uint32_t>(grown);
        return;
    }
    // After a failed growth the eight spare entries still take pushes, each retrying the growth.
    // With capacity 1024, the push that brings sp to 1024 is released again and sp returns to
    // 1023, so the next push has an entry to write.
    if (sp >= st->capacity) {
        sp = st->capacity - 1;
        value_release(&st->slots[sp]);
    }
}

void vm_push_string(const char* text) { vm_push_bits(type_string, string_create(text)); }

std::string format_values(int n) {
    std::string text;
    if (!vm_current_stack.stack || n <= 0) return text;
    uint32_t sp = *vm_current_stack.sp;
    // Keeps sp - 1 - k from wrapping: with sp 3 and n 5, entries 2, 1 and 0 are read.
    if (uint32_t(n) > sp) n = int(sp);
    for (int k = 0; k < n && text.size() < max_values_text; ++k) {
        std::string piece = value_text(vm_current_stack.stack->slots[sp - 1 - uint32_t(k)]);
        text += sjis_cut(piece, max_values_text - text.size());
    }
    return text;
}

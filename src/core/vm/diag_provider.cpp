/*
 * Gives the diagnostics side functions that read the script machine's current thread, so that a
 * report can name the script object and line of a frame. They look at the live state on each call
 * and keep nothing in between.
 */
#include "core/vm/diag_provider.h"

#include "core/diag/script_provider.h"
#include "core/vm/main_loop.h"
#include "core/vm/script_object.h"
#include "core/vm/skip_state.h"
#include "core/vm/thread.h"
#include "core/vm/value_stack.h"

namespace {

int32_t current_depth() { return current_thread && current_frame ? current_thread->depth : -1; }

// k must index a frame of an existing current thread, so a caller asks current_depth first and
// stops at -1.
script_frame frame_at(int32_t k) {
    const call_frame& f = current_thread->frames[k];
    const script_object* object = find_script_object_by_code(f.ip);
    return {
        .in_object = object != nullptr,
        .object = object ? object->name : std::string(),
        .line = f.line,
        .object_has_marks = object && object->marks,
        .marks_cached = f.marks_kind == call_frame::marks_state::record,
    };
}

// The watch list belongs to the development tools, which fill the main loop's member.
void watch_list_update() { main_loop_hooks.watch_list_update(); }

constexpr script_provider_table vm_provider = {
    .depth = current_depth,
    .frame = frame_at,
    .values_text = format_values,
    .watch_list_update = watch_list_update,
    .skip_off = skip_off,
};

}  // namespace

void diag_provider_install() { script_provider = vm_provider; }

// What the error reporter and the debug log need to know of the running scripts: where the current
// thread is (its call frames, each as a script object's name and a line), the values on its stack,
// and the switches a report turns off. diag sits below the script machine and never includes it; the
// machine fills this table at its set-up (diag_provider_install). Until then every member answers as
// if no script ran, so a report carries no location.
#pragma once
#include <cstdint>
#include <string>

#include "core/hook_table.h"

// One call frame of the current thread.
struct script_frame {
    bool in_object;          // some script object holds the frame's code position
    std::string object;      // that object's name ("START.BVO"); empty when none
    int32_t line;            // the frame's current source line
    bool object_has_marks;   // that object has line information (read marks)
    bool marks_cached;       // the frame's cached read marks are a record
};

struct script_provider_table {
    // The index of the current thread's innermost frame (frames 0 .. depth, 0 the outermost); -1 when
    // no thread or frame is current. Fallback: -1.
    int32_t (*depth)();
    // Frame k of the current thread, 0 <= k <= depth. Fallback: a frame in no object, line 0.
    script_frame (*frame)(int32_t k);
    // The text of the top n values of the current value stack, the first argument first. Fallback: "".
    std::string (*values_text)(int n);
    // Brings the watch list up to date before a report. Fallback: nothing.
    void (*watch_list_update)();
    // Switches force, read, unread and fast skip off. Fallback: nothing.
    void (*skip_off)();
};

// The fallbacks of depth and frame: no frame at all.
int32_t script_provider_no_depth();
script_frame script_provider_no_frame(int32_t k);
inline constexpr script_provider_table script_provider_fallbacks = {
    .depth = script_provider_no_depth,
    .frame = script_provider_no_frame,
    .values_text = hook_nothing<std::string, int>,
    .watch_list_update = hook_nothing<void>,
    .skip_off = hook_nothing<void>,
};
extern script_provider_table script_provider;
// Back to the fallbacks: no script location (tests).
void script_provider_reset();
inline constexpr std::array script_provider_members = {"depth", "frame", "values_text", "watch_list_update", "skip_off"};
static_assert(hook_members_match<script_provider_table>(script_provider_members));

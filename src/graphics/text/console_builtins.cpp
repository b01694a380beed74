// The message window's built-ins: where the window draws, its font and colours, opening and closing
// it, the cursor and kept texts, and the voice-line log. Each pushes one result.
#include <array>

#include "core/builtins/builtins_internal.h"
#include "core/config/settings.h"
#include "core/diag/report_error.h"
#include "core/vm/builtin_dispatch.h"
#include "core/vm/events.h"
#include "core/vm/thread.h"
#include "graphics/display/screen_present.h"
#include "graphics/page/page.h"
#include "graphics/text/console.h"
#include "graphics/text/control_escape.h"
#include "graphics/text/message.h"

namespace {

using builtins::result;
using builtins::arg_int;
using builtins::arg_text;
using builtins::names_unique;
using builtins::push_text;

// Arguments are numbered from 1, so argument k is absent when k is above argc.
int32_t arg_or(const builtin_call& call, int k, int32_t absent) { return k <= call.argc ? arg_int(call, k) : absent; }

uint32_t screen_page_id_or_0() {
    const page* p = get_screen_page();
    return p ? p->id : 0;
}

// Self-tidying calls: the arguments go and the result is left before what follows runs, so that the
// handlers of an event raised then start on a clean stack.
void tidy(const builtin_call& call) {
    // Arguments must be read before this call, as they are gone from the stack afterwards.
    for (int k = 0; k < call.argc; ++k) vm_pop();
    if (!call.discard) vm_push_int(0);
}

// Sets the page, origin and area, and puts the cursor on the origin. The indent and the writing
// direction play no part here.
int console_set(const builtin_call& call) {
    text_style& s = console.style;
    uint32_t handle = uint32_t(arg_int(call, 1));
    if (page_is_invalid(handle)) {
        report_error("console_set : ページが存在しません");
        // An invalid page is reported and the call goes on with the screen page, or with handle 0
        // when there is none.
        handle = screen_page_id_or_0();
    }
    s.page = handle;
    s.origin_x = s.cursor_x = arg_int(call, 2);
    s.origin_y = s.cursor_y = arg_int(call, 3);
    s.area_width = arg_int(call, 4);
    s.area_height = arg_int(call, 5);
    return result(0);
}

// Moves the cursor by running an "l" escape with both arguments in hex, so the move takes the same
// path as one written in a message.
int console_locate(const builtin_call& call) {
    std::string escape = "l";
    escape += escape_hex(arg_int(call, 1));
    escape += escape_hex(arg_int(call, 2));
    run_text_escape(escape, 1);
    return result(0);
}

// Writes the cursor directly and runs no escape, unlike console_locate. The values are stored as
// given, without adding the origin, and console_get_raw_x and console_get_raw_y return the same
// numbers.
int console_set_pos(const builtin_call& call) {
    console.style.cursor_x = arg_int(call, 1);
    console.style.cursor_y = arg_int(call, 2);
    return result(0);
}

// An absent shadow argument is passed on and stored as -1.
int console_color(const builtin_call& call) {
    const int32_t colour = arg_int(call, 1), shadow = arg_or(call, 2, -1);
    std::string escape = "c";
    escape += escape_hex(colour);
    escape += escape_hex(shadow);
    run_text_escape(escape, 1);
    // Set directly as well: a replay ignores the script's own escapes.
    console.style.colour = colour;
    console.style.shadow = shadow;
    return result(0);
}

// The four numbers come first and the font name last, although the name is the first script
// argument: it has no fixed length and takes the rest of the escape. Absent arguments 2 to 4
// become -1, an absent argument 5 becomes 0.
int console_font(const builtin_call& call) {
    std::string escape = "f";
    escape += escape_hex(arg_or(call, 2, -1));
    escape += escape_hex(arg_or(call, 3, -1));
    escape += escape_hex(arg_or(call, 4, -1));
    escape += escape_hex(arg_or(call, 5, 0));
    // On Windows a face name that begins with @ selects the font's form for vertical writing.
    if (env_tategaki()) escape += '@';
    escape += arg_text(call, 1);
    run_text_escape(escape, 1);
    return result(0);
}

// Returns 0 directly because tidy has already left the result; going through result() would push a
// second one.
int console_clear(const builtin_call& call) {
    tidy(call);
    run_text_escape("w", 1);
    return 0;
}

int message_window_open(const builtin_call& call) {
    // Both values are taken before tidy pops the arguments they come from.
    const int32_t a = arg_or(call, 1, 0), b = arg_or(call, 2, 0);
    tidy(call);
    message_window_request_open(a, b);
    return 0;
}

// The close event is sent only for a window that is open, outside a replay and with a current
// thread. The flag is cleared in every case, so a second call sends nothing.
int message_window_close(const builtin_call& call) {
    const int32_t a = arg_or(call, 1, 0), b = arg_or(call, 2, 0);
    tidy(call);
    if (console.open && console.replay_state == 0 && current_thread) {
        // Pushed in reverse, so that the first argument ends on top. Both lie above the result
        // that tidy left, and the count of 2 passed to event_send covers just them.
        vm_push_int(b);
        vm_push_int(a);
        event_send(message_event_close, 2, false);
    }
    // Cleared after the send, so the window still counts as open while event_send runs.
    console.open = 0;
    return 0;
}

int message_window_is_open(const builtin_call&) { return result(console.open); }

// The flag stays set until something clears it, such as console_nowait_off or the end of a backlog
// replay.
int console_nowait_on(const builtin_call&) {
    console.style.no_wait = 1;
    return result(0);
}
int console_nowait_off(const builtin_call&) {
    console.style.no_wait = 0;
    return result(0);
}

// Relative to the origin: with origin x 100 and cursor x 130 the script gets 30. The raw getters
// give 130.
int console_get_x(const builtin_call&) {
    return result(int32_t(uint32_t(console.style.cursor_x) - uint32_t(console.style.origin_x)));
}
int console_get_y(const builtin_call&) {
    return result(int32_t(uint32_t(console.style.cursor_y) - uint32_t(console.style.origin_y)));
}
int console_get_raw_x(const builtin_call&) { return result(console.style.cursor_x); }
int console_get_raw_y(const builtin_call&) { return result(console.style.cursor_y); }
int console_get_font_size(const builtin_call&) { return result(console.style.size); }

// Text results are pushed by push_text, so the function itself returns 0 instead of calling
// result().
int console_get_line_text(const builtin_call&) {
    push_text(console.line_text);
    return 0;
}
int console_get_page_text(const builtin_call&) {
    push_text(console.page_text);
    return 0;
}

int console_skip_top_newline(const builtin_call&) {
    console.skip_top_newline = 1;
    return result(0);
}

// Only sets a flag for a later voice start; nothing is played here.
int voice_next_male(const builtin_call&) {
    console.male_voice = 1;
    return result(0);
}
int voice_next_skip(const builtin_call&) {
    console.voice_skip = 1;
    return result(0);
}

int voicelog_count(const builtin_call&) { return result(console.voice_log.count); }
// Entries are numbered from 0, so a script reads 0 to count - 1. A number outside the 20 slots
// gives 0, or an empty text from the voice getters.
int voicelog_get_top(const builtin_call& call) { return result(voicelog_top(arg_int(call, 1))); }
int voicelog_get_height(const builtin_call& call) { return result(voicelog_height(arg_int(call, 1))); }
int voicelog_get_voice(const builtin_call& call) {
    push_text(voicelog_voice(arg_int(call, 1)));
    return 0;
}
int voicelog_get_voices(const builtin_call& call) {
    push_text(voicelog_voices(arg_int(call, 1)));
    return 0;
}

// The three entries with a third argument of true are the ones that call tidy. A built-in changed
// to tidy up for itself needs that mark too, and one that stops doing so must lose it.
constexpr auto console_builtin_table = std::to_array<builtin_entry>({
    builtin("console_set", console_set),
    builtin("console_locate", console_locate),
    builtin("console_set_pos", console_set_pos),
    builtin("console_color", console_color),
    builtin("console_font", console_font),
    builtin("console_clear", console_clear, true),
    builtin("message_window_open", message_window_open, true),
    builtin("message_window_close", message_window_close, true),
    builtin("message_window_is_open", message_window_is_open),
    builtin("console_nowait_on", console_nowait_on),
    builtin("console_nowait_off", console_nowait_off),
    builtin("console_get_x", console_get_x),
    builtin("console_get_y", console_get_y),
    builtin("console_get_raw_x", console_get_raw_x),
    builtin("console_get_raw_y", console_get_raw_y),
    builtin("console_get_font_size", console_get_font_size),
    builtin("console_get_line_text", console_get_line_text),
    builtin("console_get_page_text", console_get_page_text),
    builtin("console_skip_top_newline", console_skip_top_newline),
    builtin("voice_next_male", voice_next_male),
    builtin("voice_next_skip", voice_next_skip),
    builtin("voicelog_count", voicelog_count),
    builtin("voicelog_get_top", voicelog_get_top),
    builtin("voicelog_get_height", voicelog_get_height),
    builtin("voicelog_get_voice", voicelog_get_voice),
    builtin("voicelog_get_voices", voicelog_get_voices),
});
// A name entered twice stops the build.
static_assert(names_unique(console_builtin_table));

}  // namespace

void console_builtins_register() { builtin_register_table(console_builtin_table); }

// Direct text: each script thread keeps a stack of text styles (linked through next) whose top says
// where, in which font and colours fontout draws; and the font built-ins' neighbours of the message
// window. The stack is made on first use from the default style on the screen page and freed with the
// thread.
#include <array>
#include <string>

#include "core/builtins/builtins_internal.h"
#include "core/config/settings.h"
#include "core/diag/report_error.h"
#include "core/files/vfs.h"
#include "core/vm/builtin_dispatch.h"
#include "core/vm/thread.h"
#include "graphics/display/screen_present.h"
#include "graphics/page/page.h"
#include "graphics/text/console.h"
#include "graphics/text/glyph_cache.h"
#include "graphics/text/text_render.h"
#include "graphics/text/text_services.h"
#include "graphics/text/text_style.h"
#include "platform/os_files.h"
#include "platform/os_font.h"

namespace {

using builtins::result;
using builtins::arg_int;
using builtins::arg_text;
using builtins::names_unique;

// With no screen page the style gets handle 0.
uint32_t screen_page_id_or_0() {
    const page* p = get_screen_page();
    return p ? p->id : 0;
}

// The new style comes from the defaults, not from a copy of the style below it.
void push_default(thread* t) {
    if (!t->text_styles) t->text_styles = new text_style_stack{nullptr};
    text_style* s = new text_style(text_style_default);
    s->page = screen_page_id_or_0();
    s->next = t->text_styles->top;
    t->text_styles->top = s;
}

// The calling thread's top style, made first when the stack is empty.
text_style& top_style() {
    // Needs a current thread. The reference is good until that style is popped or the thread's
    // styles are freed.
    thread* t = current_thread;
    if (!t->text_styles || !t->text_styles->top) push_default(t);
    return *t->text_styles->top;
}

int fontout_push(const builtin_call&) {
    push_default(current_thread);
    return result(0);
}

// Popping an empty stack does nothing. After the last style is popped the next use makes a fresh
// default one, so the earlier font and colours are gone.
int fontout_pop(const builtin_call&) {
    text_style_stack* stack = current_thread->text_styles;
    if (stack && stack->top) {
        text_style* s = stack->top;
        stack->top = s->next;
        delete s;
    }
    return result(0);
}

int fontout_locate(const builtin_call& call) {
    text_style& s = top_style();
    uint32_t handle = uint32_t(arg_int(call, 1));
    if (page_is_invalid(handle)) {
        report_error("fontout_locate: 出力先ページが存在しません");
        // The call still takes effect: the cursor is set, but on the screen page.
        handle = screen_page_id_or_0();
    }
    s.page = handle;
    s.cursor_x = arg_int(call, 2);
    s.cursor_y = arg_int(call, 3);
    return result(0);
}

int fontout_color(const builtin_call& call) {
    text_style& s = top_style();
    s.colour = arg_int(call, 1);
    // A shadow left out becomes -1; the previous one is not kept.
    s.shadow = call.argc >= 2 ? arg_int(call, 2) : -1;
    return result(0);
}

int fontout_font(const builtin_call& call) {
    text_style& s = top_style();
    std::string face = arg_text(call, 1);
    if (env_tategaki()) face = "@" + face;
    text_style_set_face(s, face);
    // A size left out becomes 20, while width and pitch left out keep the style's values. Width is
    // not derived from the size here, unlike in the "f" escape.
    s.size = call.argc >= 2 ? arg_int(call, 2) : 20;
    if (call.argc >= 3) s.width = arg_int(call, 3);
    if (call.argc >= 4) s.pitch = arg_int(call, 4);
    // Asked for after the face is set.
    s.proportional = call.argc >= 5 ? arg_int(call, 5) : text_render_hooks.font_is_proportional();
    // Must follow the changes to face, size and width, which the match compares with the engine
    // cache.
    s.glyph_cache_match = text_services.glyph_cache_match(s);
    return result(0);
}

int fontout(const builtin_call& call) {
    text_style& s = top_style();
    // The handle was stored by an earlier call, so it is tested again at each draw. On failure
    // nothing is drawn and the cursor stays.
    if (page_is_invalid(s.page)) {
        report_error("fontout: 出力先ページが存在しません");
        return result(0);
    }
    const std::string text = arg_text(call, 1);
    // Without both box sizes the text starts at the cursor, and the cursor moves on by the value
    // the draw returns.
    if (call.argc < 3) {
        s.cursor_x = int32_t(uint32_t(s.cursor_x) + uint32_t(text_draw_string(&s, s.page, text, nullptr, true)));
        return result(0);
    }
    const int32_t box_width = arg_int(call, 2), box_height = arg_int(call, 3);
    // Centred unless told otherwise: -2 is right, -1 left, any other value centre.
    const int32_t align = call.argc >= 4 ? arg_int(call, 4) : 0;
    const int32_t w = text_measure(s, text, false, nullptr);
    const int32_t y = s.cursor_y;
    // With a box of 200 and text of 120, right adds 80 and centre 40. Text of 240 when centred
    // gives -20, so it sticks out evenly on both sides.
    if (align == -2) s.cursor_x += box_width - w;
    else if (align != -1) s.cursor_x += (box_width - w) / 2;
    // A box height of 40 with size 20 moves the text down 10. This holds for the draw alone:
    // cursor_y is put back below, while cursor_x stays behind the text.
    s.cursor_y += (box_height - s.size) / 2;
    s.cursor_x = int32_t(uint32_t(s.cursor_x) + uint32_t(text_draw_string(&s, s.page, text, nullptr, true)));
    s.cursor_y = y;
    return result(0);
}

int load_font(const builtin_call& call) {
    const std::string file = arg_text(call, 1);
    // Only a path inside the game folder is taken: nothing absolute and no ".." part.
    std::string found;
    // The name as given is tried first, then the same name under "font\"; the first existing file
    // wins.
    for (const std::string& name : {file, "font\\" + file}) {
        if (!os_path_is_contained(name)) continue;
        const std::string path = vfs_base_folder() + name;
        if (os_is_file(path)) {
            found = path;
            break;
        }
    }
    // A missing file is reported, yet the script gets the same result as on success.
    if (found.empty()) report_error("load_font: ファイル[%s]が存在しません", file.c_str());
    else os_font_add_file(found);
    return result(0);
}

int set_font_antialias(const builtin_call& call) {
    text_set_antialias_mode(arg_int(call, 1));
    return result(0);
}

int font_cache_select_call(const builtin_call& call) {
    // Height comes before width, the reverse of the width4, height4 order in the cache functions.
    font_cache_select(arg_text(call, 1), arg_int(call, 2), arg_int(call, 3));
    return result(0);
}

constexpr auto fontout_builtin_table = std::to_array<builtin_entry>({
    builtin("fontout_push", fontout_push),
    builtin("fontout_pop", fontout_pop),
    builtin("fontout_locate", fontout_locate),
    builtin("fontout_color", fontout_color),
    builtin("fontout_font", fontout_font),
    builtin("fontout", fontout),
    builtin("load_font", load_font),
    builtin("set_font_antialias", set_font_antialias),
    builtin("font_cache_select", font_cache_select_call),
});
// A name entered twice stops the build.
static_assert(names_unique(fontout_builtin_table));

}  // namespace

void free_text_styles(thread* t) {
    text_style_stack* stack = t->text_styles;
    if (!stack) return;
    // Each style is unlinked before it is deleted, since its next pointer is needed to go on.
    while (text_style* s = stack->top) {
        stack->top = s->next;
        delete s;
    }
    delete stack;
    // Makes a second call harmless and lets push_default start a new stack.
    t->text_styles = nullptr;
}

void fontout_builtins_register() { builtin_register_table(fontout_builtin_table); }

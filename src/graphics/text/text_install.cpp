#include "graphics/text/text_install.h"

#include "core/vm/interpreter.h"
#include "core/vm/main_loop.h"
#include "core/vm/thread.h"
#include "graphics/text/backlog.h"
#include "graphics/text/console.h"
#include "graphics/text/glyph_cache.h"
#include "graphics/text/message.h"
#include "graphics/text/text_render.h"
#include "graphics/text/text_services.h"

namespace {

int glyph_scale() { return int(text_scale()); }

int32_t cached_advance(uint32_t code) {
    const glyph_cache& cache = glyph_cache_engine();
    return code <= 0xFFFF && glyph_cache_holds(cache, uint16_t(code)) ? int32_t(cache.advance[code]) : -1;
}

// At scale 1 the font's own extent, unreduced, of the font glyph_font_select made current.
int32_t font_extent(uint32_t code) { return code <= 0xFFFF ? text_char_advance(uint16_t(code), 1, false) : 0; }

void text_reset() {
    console_reset();
    glyph_scratch_free();
}

}  // namespace

void text_install() {
    // The line breaker, the escapes and the replay measure with the fonts and the glyph cache.
    text_services.glyph_scale = glyph_scale;
    text_services.glyph_font_select = glyph_font_select;
    text_services.glyph_cache_advance = cached_advance;
    text_services.glyph_extent = font_extent;
    text_services.glyph_cache_match = glyph_cache_matches;
    text_services.message_step = message;

    // The interpreter's three text opcodes.
    text_hooks.add_text = text_literal_op;
    text_hooks.message_step = message;
    text_hooks.control_escape = text_control_op;

    main_loop_hooks.text_reset = text_reset;
    // Every reset after the first starts the backlog empty; a load then puts the saved copy back.
    main_loop_hooks.backlog_clear = backlog_clear_all;
    backlog_builtins_register();
    console_builtins_register();
    fontout_builtins_register();
    thread_extension_hooks.free_text_styles = free_text_styles;
}

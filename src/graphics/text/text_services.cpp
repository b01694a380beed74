/*
 * Keeps one global table of function pointers that starts as, and resets to, fixed fallbacks, so a
 * call made before a real function is put in gets a constant answer.
 */
#include "graphics/text/text_services.h"

namespace {

constexpr text_service_table text_service_fallbacks = {
    .glyph_scale = [] { return 4; },
    .glyph_font_select = [](const text_style&, int) { return int32_t{0}; },
    .glyph_cache_advance = [](uint32_t) { return int32_t{-1}; },
    .glyph_extent = [](uint32_t) { return int32_t{0}; },
    .glyph_cache_match = [](const text_style&) { return int32_t{0}; },
    .message_step = [](uint32_t) { return 0; },
};

}  // namespace

text_service_table text_services = text_service_fallbacks;

void text_services_reset() { text_services = text_service_fallbacks; }

// Shared by the files of this folder.
#pragma once
#include <cmath>
#include <cstdint>

#include "graphics/display/screen_present.h"

// A double truncated towards zero into an int, saturating at the int range; NaN gives 0.
inline int32_t saturating_trunc(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

// 32-bit wrapping sum and difference.
inline int32_t wrap_add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t wrap_sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

// The id of the screen page, 0 when there is none.
inline uint32_t screen_page_id() {
    const page* p = get_screen_page();
    return p ? p->id : 0;
}

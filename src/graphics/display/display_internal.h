// Shared by the files of this folder.
#pragma once
#include <cstdint>

// trunc() of a double into an int, saturating at the int range; NaN gives 0.
inline int32_t display_trunc(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

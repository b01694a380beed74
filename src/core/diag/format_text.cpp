/*
 * Formats into a stack buffer first and runs a second pass on the heap when the result does not
 * fit.
 */
#include "core/diag/format_text.h"

#include <cstdio>

std::string format_text_v(const char* format, va_list args) {
    char small[1024];
    va_list copy;
    // vsnprintf uses up its va_list, so the first pass gets a copy and args stays fresh for the
    // second.
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return {};
    // n leaves out the terminator: 1023 bytes fit, 1024 need the second pass.
    if (std::size_t(n) < sizeof small) return std::string(small, std::size_t(n));
    std::string big(std::size_t(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, args);
    big.resize(std::size_t(n));
    return big;
}

std::string format_text(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = format_text_v(format, args);
    va_end(args);
    return text;
}

// Feeds arbitrary bytes to the text-file readers: the first byte picks the order of the reads (two
// bits per read: field, line, text, raw line), the rest is the file. Every read must keep its
// promises: at most 2047 bytes; a cleaned result neither begins nor ends with a blank and holds no
// comment; a field holds no ","; the reader moves forward and reaches the end of the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/builtins/text_fields.h"
#include "platform/sjis.h"

namespace {

void check_size(std::string_view s) {
    if (s.size() > text_line_max) __builtin_trap();
}

// Cleaned: no blank at either end, no ";" and no "//" on a character boundary.
void check_clean(std::string_view s) {
    check_size(s);
    if (!s.empty() && (uint8_t(s.front()) <= 0x20 || uint8_t(s.back()) <= 0x20)) __builtin_trap();
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = sjis_char_len(s, i);
        if (n == 1 && (s[i] == ';' || (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '/'))) __builtin_trap();
        i += n;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint8_t order = data[0];
    text_reader r;
    r.data.assign(reinterpret_cast<const char*>(data + 1), size - 1);

    // Every read consumes at least one line or the pending rest, so the file ends within this many.
    std::size_t limit = 2 * r.data.size() + 4;
    for (std::size_t k = 0; r.position < r.data.size() || !r.pending.empty(); ++k) {
        if (k > limit) __builtin_trap();
        std::size_t before = r.position;
        switch ((order >> (2 * (k % 4))) & 3) {
        case 0: {
            std::string field = text_reader_field(r);
            check_clean(field);
            if (sjis_find_char(field, ',') != std::string::npos) __builtin_trap();
            text_unquote(field);
            text_decimal(field);
            break;
        }
        case 1: check_clean(text_reader_next_line(r)); break;
        case 2: check_clean(text_reader_next_text(r)); break;
        default:
            if (r.pending.empty()) {
                std::optional<std::string> line = text_reader_line(r);
                if (line) {
                    check_size(*line);
                    if (line->find('\n') != std::string::npos || line->find('\0') != std::string::npos)
                        __builtin_trap();
                }
            } else {
                r.pending.clear();
            }
            break;
        }
        if (r.position < before || r.position > r.data.size()) __builtin_trap();
        check_size(r.pending);
    }
    return 0;
}

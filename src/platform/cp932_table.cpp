#include <iconv.h>

#include <array>
#include <memory>

#include "platform/os_font.h"
#include "platform/sjis.h"

namespace {

using code_table = std::array<char32_t, 65536>;

// Converts one character of CP932 bytes; 0 when iconv has no mapping for it.
char32_t convert_one(iconv_t cd, const char* bytes, std::size_t count) {
    char in[2] = {bytes[0], count > 1 ? bytes[1] : '\0'};
    char* src = in;
    std::size_t src_left = count;
    unsigned char out[8] = {};
    char* dst = reinterpret_cast<char*>(out);
    std::size_t dst_left = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &src, &src_left, &dst, &dst_left) == std::size_t(-1) || src_left != 0) return 0;
    if (sizeof out - dst_left != 4) return 0;
    return char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16 | char32_t(out[3]) << 24;
}

// The whole table, built once from the C library's CP932 converter (so 0x8160 is U+FF5E, the
// full-width tilde, as Japanese Windows has it).
std::unique_ptr<code_table> build_table() {
    auto table = std::make_unique<code_table>();
    table->fill(0);
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return table;
    for (int first = 1; first < 256; ++first) {
        char bytes[2] = {char(first), 0};
        if (!sjis_is_lead(uint8_t(first))) {
            (*table)[std::size_t(first)] = convert_one(cd, bytes, 1);
            continue;
        }
        for (int second = 0x40; second <= 0xFC; ++second) {
            bytes[1] = char(second);
            (*table)[std::size_t(first | second << 8)] = convert_one(cd, bytes, 2);
        }
    }
    iconv_close(cd);
    return table;
}

}  // namespace

char32_t os_cp932_to_unicode(uint16_t code) {
    static const std::unique_ptr<code_table> table = build_table();
    return (*table)[code];
}

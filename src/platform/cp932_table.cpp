#include "platform/os_font.h"
#include "platform/sjis.h"

// cp932_single and cp932_double, written at build time from iconv's CP932 (cp932_table_gen.cpp).
#include "cp932_table_data.h"

char32_t os_cp932_to_unicode(uint16_t code) {
    auto first = uint8_t(code), second = uint8_t(code >> 8);
    if (!sjis_is_lead(first)) return second ? 0 : cp932_single[first];
    if (second < 0x40 || second > 0xFC) return 0;
    int row = first <= 0x9F ? first - 0x81 : first - 0xE0 + (0x9F - 0x81 + 1);
    return cp932_double[row][second - 0x40];
}

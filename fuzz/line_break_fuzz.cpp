// The line breaker over arbitrary text and kinsoku sets: the input picks KINSOKU_TYPE, SPACEINDENT,
// INDENTOFFSET, TATEGAKI, the area and the glyph width, then gives both sets and the pending text.
// Lines are taken until the text is used up, moving to the next line after each, as the message step
// does. Every line must be a prefix of what was pending, cut on a character boundary and never split
// a character; the text must run out within a bounded number of lines.
#include <algorithm>
#include <string_view>

#include "fuzz/text_fuzz_support.h"
#include "graphics/text/line_break.h"
#include "platform/sjis.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    text_fuzz::start("line_break_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    const int kinsoku_type = data[0] % 5, flags = data[1] & 7;
    const bool space_indent = data[0] & 0x10, down = data[0] & 0x20;
    std::string settings = "KINSOKU_TYPE\t" + std::to_string(kinsoku_type) + "\nSPACEINDENT\t" +
                           (space_indent ? "1" : "0") + "\nINDENTOFFSET\t" + std::to_string(int(data[2]) - 128) +
                           "\nTATEGAKI\t" + (down ? "1" : "0") + "\n";
    text_fuzz::box_unit = data[3] % 40;
    const int area = data[4] * 4;
    std::string_view rest(reinterpret_cast<const char*>(data + 6), size - 6);
    // The two sets, then the text, separated by "\n".
    std::size_t a = std::min(rest.find('\n'), rest.size());
    std::string_view cannot_start = rest.substr(0, a);
    rest.remove_prefix(std::min(a + 1, rest.size()));
    std::size_t b = std::min(rest.find('\n'), rest.size());
    std::string_view cannot_end = rest.substr(0, b);
    rest.remove_prefix(std::min(b + 1, rest.size()));

    text_fuzz::begin(settings);
    kinsoku_sets_set(cannot_start, cannot_end);
    text_style& s = console.style;
    s = text_style_default;
    s.area_width = s.area_height = area;
    s.width = text_fuzz::box_unit;
    s.origin_x = s.origin_y = 8;
    s.cursor_x = s.cursor_y = 8 + int(data[5] % 64) - 16;
    if (down) s.cursor_x = s.origin_x + area;

    // A NUL ends a pending text; the message engine's texts never hold one.
    std::string pending(rest.substr(0, std::min(rest.find('\0'), rest.size())));
    for (std::size_t lines = 0; !pending.empty(); ++lines) {
        if (lines > 2 * rest.size() + 2) __builtin_trap();  // every other line at least takes a character
        const std::string before = pending;
        std::string line;
        int unread = 0;
        text_break_line(&s, pending, line, flags, unread);
        if (unread != 0) __builtin_trap();
        std::size_t blanks = before.size() - pending.size() - line.size();
        if (before.size() < pending.size() + line.size()) __builtin_trap();
        if (before.compare(blanks, line.size(), line) != 0) __builtin_trap();
        // The line ends on a character boundary of the text it came from.
        std::size_t at = blanks;
        while (at < blanks + line.size()) at += sjis_char_len(before, at);
        if (at != blanks + line.size()) __builtin_trap();
        console_new_line();
    }
    text_fuzz::check_console();
    text_fuzz::end();
    return 0;
}

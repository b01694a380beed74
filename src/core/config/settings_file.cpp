// Settings file reader.
//
// A text file (Shift-JIS) read in text mode: CR LF is a line feed and a byte 0x1A ends the file.
// It is read in lines of at most 511 bytes, the line feed included; a longer line goes on as the next
// line, split before a double-byte character that would not fit whole. At most 400 lines are read,
// every line of every chained file counted (comments and empty lines too).
//
//   [EOF]...                  ends the reading at once
//   <blank, control or "/">   a skipped line ("//" starts a comment)
//   KEY<blanks>VALUE          KEY runs to the first byte of 0x20 or less; VALUE starts at the first
//                             byte above 0x20 within the 99 bytes from there and runs to the end of
//                             the line, inner and trailing blanks kept (CR and LF at its end dropped)
//   KEY                       no value within reach: nothing is stored
//   #chain NAME               the rest of this file is skipped; reading goes on in file NAME
//   #define%N TEXT            N = 0..9: macro N becomes TEXT (empty without one); nothing is stored
//
// In every other value "%0" ... "%9" are replaced, macro 0 first, each left to right, by the macro's
// text; a macro's text is not searched again for its own pattern, and a macro never defined stands for
// itself. The value is kept to 511 bytes at every step, then each "|" character becomes a space.
#include "core/config/settings_file.h"

#include <climits>
#include <cstdint>

#include "platform/sjis.h"

namespace {

constexpr char text_end = 0x1A;

// The next line of the text from pos, after text-mode reading: CR LF becomes LF, 0x1A ends the text.
// False at the end of the text.
bool next_line(std::string_view text, std::size_t& pos, std::string& line) {
    line.clear();
    if (pos >= text.size() || text[pos] == text_end) return false;
    bool full = false;
    while (pos < text.size() && text[pos] != text_end) {
        if (line.size() == env_line_max) {
            full = true;
            break;
        }
        char c = text[pos++];
        if (c == '\r' && pos < text.size() && text[pos] == '\n') c = text[pos++];
        line += c;
        if (c == '\n') break;
    }
    if (full) {
        // A lead byte that ends a full line without its trail byte starts the next line instead.
        std::size_t last = 0;
        for (std::size_t i = 0; i < line.size(); i += (sjis_is_lead(uint8_t(line[i])) && i + 1 < line.size()) ? 2 : 1)
            last = i;
        if (last == line.size() - 1 && sjis_is_lead(uint8_t(line[last]))) {
            // A full line holds no line feed, so its last byte came straight from text[pos - 1].
            line.pop_back();
            --pos;
        }
    }
    return true;
}

bool is_blank_or_control(uint8_t b) { return b <= 0x20 || b == 0x7F; }

std::string expand_macros(std::string value, const std::array<std::string, env_macro_count>& macros) {
    for (int n = 0; n < env_macro_count; ++n) {
        const char digit = char('0' + n);
        std::string out;
        for (std::size_t i = 0; i < value.size() && out.size() <= env_value_max;) {
            if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == digit) {
                out += macros[n];
                i += 2;
            } else {
                out += value[i++];
            }
        }
        value = std::string(sjis_cut(out, env_value_max));
    }
    return value;
}

void bars_to_spaces(std::string& value) {
    for (std::size_t i = 0; i < value.size();) {
        std::size_t n = sjis_char_len(value, i);
        if (n == 1 && value[i] == '|') value[i] = ' ';
        i += n;
    }
}

std::string_view trim_trailing_blanks(std::string_view s) {
    while (!s.empty() && uint8_t(s.back()) <= 0x20) s.remove_suffix(1);
    return s;
}

}  // namespace

env_reader env_reader_start() {
    env_reader r;
    for (int n = 0; n < env_macro_count; ++n) r.macros[n] = std::string("%") + char('0' + n);
    return r;
}

std::optional<std::string> env_read_text(env_reader& r, std::string_view text) {
    std::size_t pos = 0;
    std::string raw;
    while (r.lines_left > 0 && next_line(text, pos, raw)) {
        --r.lines_left;
        std::string_view line(raw);
        if (std::size_t nul = line.find('\0'); nul != std::string_view::npos) line = line.substr(0, nul);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        if (line.starts_with("[EOF]")) return std::nullopt;
        if (line.empty() || is_blank_or_control(uint8_t(line[0])) || line[0] == '/') continue;

        std::size_t key_end = 0;
        while (key_end < line.size() && uint8_t(line[key_end]) > 0x20) ++key_end;
        std::string_view key = line.substr(0, key_end);
        std::optional<std::string_view> value;
        for (std::size_t i = key_end; i < line.size() && i < key_end + env_value_search; ++i) {
            if (uint8_t(line[i]) > 0x20) {
                value = line.substr(i);
                break;
            }
        }

        if (key == "#chain") {
            // A file name never ends in blanks, so trailing blanks of the value name nothing.
            if (value && !trim_trailing_blanks(*value).empty()) return std::string(trim_trailing_blanks(*value));
            continue;
        }
        if (key.size() == 9 && key.starts_with("#define%") && key[8] >= '0' && key[8] <= '9') {
            r.macros[key[8] - '0'] = std::string(sjis_cut(value.value_or(""), env_value_max));
            continue;
        }
        if (!value) continue;
        std::string expanded = expand_macros(std::string(*value), r.macros);
        bars_to_spaces(expanded);
        r.entries.push_back({std::string(key), std::move(expanded)});
    }
    return std::nullopt;
}

int env_decimal(std::string_view text) {
    std::size_t i = 0;
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < text.size() && space(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > int64_t(INT_MAX) + 1) value = int64_t(INT_MAX) + 1;
    }
    if (negative) return value > INT_MAX ? INT_MIN : -int(value);
    return value > INT_MAX ? INT_MAX : int(value);
}

/*
 * Turns the bytes of a script text file into lines, fields and cleaned texts. text_reader_line is
 * the one function that moves the read position; the field, line and text readers call it for raw
 * lines, then cut comments and trim. They share the pending rest: a field read leaves there what
 * follows its comma, and whichever of the three runs next takes it before touching the data. The
 * trimming and cleaning functions return views into the text they are given, so the readers copy
 * each result into a string of its own.
 */
#include "core/builtins/text_fields.h"

#include <climits>

#include "platform/sjis.h"

namespace {

// Without the cast a Shift-JIS byte such as 0x83 would be negative where char is signed, and would
// count as blank.
bool blank(char c) { return uint8_t(c) <= 0x20; }

// Offset of the first "//" starting on a character boundary, or npos.
std::size_t find_double_slash(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = sjis_char_len(s, i);
        if (n == 1 && s[i] == '/' && i + 1 < s.size() && s[i + 1] == '/') return i;
        i += n;
    }
    return std::string_view::npos;
}

// The line with everything from its first comment on removed; cut tells whether there was one.
std::string_view cut_comments(std::string_view line, bool* cut) {
    std::size_t semicolon = sjis_find_char(line, ';');
    if (semicolon != std::string_view::npos) line = line.substr(0, semicolon);
    // Only the part before the semicolon is searched: "a//b;c" is cut twice, to "a//b" and then to
    // "a".
    std::size_t slashes = find_double_slash(line);
    if (slashes != std::string_view::npos) line = line.substr(0, slashes);
    *cut = semicolon != std::string_view::npos || slashes != std::string_view::npos;
    return line;
}

bool line_end_at(const std::string& d, std::size_t i) {
    return d[i] == '\n' || (d[i] == '\r' && i + 1 < d.size() && d[i + 1] == '\n');
}

}  // namespace

// Stepping by bytes is enough, since Shift-JIS trail bytes start at 0x40 and cannot pass for a
// blank.
std::string_view text_trim(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

// The length test keeps a lone quote, which is both the first and the last byte, from being cut.
std::string_view text_unquote(std::string_view text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
    return text;
}

int32_t text_decimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // Stops long before 64 bits overflow, yet lets 2147483648 through so that "-2147483648" is
        // read exactly.
        if (v > int64_t(INT_MAX) + 1) break;
    }
    if (negative) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int32_t(v);
}

std::string_view line_clean(std::string_view line) {
    bool cut;
    return text_trim(cut_comments(line, &cut));
}

std::optional<std::string_view> line_clean_comment(std::string_view line) {
    bool cut;
    std::string_view clean = text_trim(cut_comments(line, &cut));
    if (cut && clean.empty()) return std::nullopt;
    return clean;
}

std::optional<std::string> text_reader_line(text_reader& r) {
    const std::string& d = r.data;
    if (r.position >= d.size()) return std::nullopt;
    std::size_t i = r.position;
    std::size_t end = i;  // one past the last byte of the line's text
    bool nul = false;
    // A text of exactly 2047 bytes fills the limit before its line end is reached, so the next
    // call returns an empty line.
    while (i < d.size() && i - r.position < text_line_max) {
        if (line_end_at(d, i)) {
            // The line end takes one byte of the limit, as "\n" does in a text-mode read.
            if (!nul) end = i;
            i += d[i] == '\r' ? 2 : 1;
            break;
        }
        std::size_t n = 1;
        // A lead byte takes no NUL or line end as its partner, so a broken character cannot join
        // two lines.
        if (sjis_is_lead(uint8_t(d[i])) && i + 1 < d.size() && d[i + 1] != '\0' && !line_end_at(d, i + 1)) n = 2;
        if (i + n - r.position > text_line_max) break;  // the character goes to the next piece
        // From here end stays at the NUL while i runs on, so the rest of the line is consumed but
        // not returned.
        if (d[i] == '\0') nul = true;
        i += n;
        if (!nul) end = i;
    }
    std::string line = d.substr(r.position, end - r.position);
    r.position = i;
    return line;
}

// The line "1, 2," gives "1", then "2", then an empty field, and only the fourth call reads
// another line.
std::string text_reader_field(text_reader& r) {
    while (r.pending.empty()) {
        std::optional<std::string> line = text_reader_line(r);
        if (!line) return {};
        r.pending = std::string(line_clean(*line));
    }
    std::string_view p = r.pending;
    std::string field;
    std::size_t comma = sjis_find_char(p, ',');
    if (comma != std::string_view::npos) {
        field = std::string(p.substr(0, comma));
        // Copied before pending is assigned, because p points into pending.
        std::string rest(p.substr(comma + 1));
        // A "," at the end of a line leaves one more field, empty.
        r.pending = rest.empty() ? std::string(" ") : std::move(rest);
    } else {
        field = std::move(r.pending);
        r.pending.clear();
    }
    return std::string(line_clean(field));
}

std::string text_reader_next_line(text_reader& r) {
    // After a trailing comma pending is one space, which is not empty: it gives the empty text
    // here and no new line is read.
    if (!r.pending.empty()) {
        std::string rest = std::string(line_clean(r.pending));
        r.pending.clear();
        return rest;
    }
    for (;;) {
        std::optional<std::string> line = text_reader_line(r);
        if (!line) return {};
        if (std::optional<std::string_view> clean = line_clean_comment(*line)) return std::string(*clean);
    }
}

// A pending rest is handed out even when it cleans to nothing, so an empty result alone does not
// prove the end of the data.
std::string text_reader_next_text(text_reader& r) {
    if (!r.pending.empty()) {
        std::string rest = std::string(line_clean(r.pending));
        r.pending.clear();
        return rest;
    }
    for (;;) {
        std::optional<std::string> line = text_reader_line(r);
        if (!line) return {};
        std::string_view clean = line_clean(*line);
        if (!clean.empty()) return std::string(clean);
    }
}

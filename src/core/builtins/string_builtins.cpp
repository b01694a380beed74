// Text built-ins: building, cutting, comparing, matching and comma-separated fields.
//
// Every count and index is in characters: a Shift-JIS lead byte and the byte after it are one
// character, and no cut, search or comparison ever lands inside one. Case folding changes ASCII
// letters only.
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/builtins/builtins_internal.h"
#include "core/builtins/general_builtins.h"
#include "core/builtins/text_fields.h"
#include "core/files/crc.h"

using namespace builtins;

namespace {

// --- Characters.

// Byte offsets of the characters of a text, plus its size at the end.
std::vector<std::size_t> char_starts(std::string_view s) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size(); i += sjis_char_len(s, i)) starts.push_back(i);
    starts.push_back(s.size());
    return starts;
}

std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i += sjis_char_len(s, i)) ++n;
    return n;
}

// The characters [first, first + count) of a text, as far as it has them.
std::string_view char_range(std::string_view s, std::size_t first, std::size_t count) {
    std::vector<std::size_t> starts = char_starts(s);
    std::size_t chars = starts.size() - 1;
    if (first >= chars) return {};
    std::size_t last = count >= chars - first ? chars : first + count;
    return s.substr(starts[first], starts[last] - starts[first]);
}

// A count argument: negative counts take nothing.
std::size_t count_arg(int32_t v) { return v < 0 ? 0 : std::size_t(v); }

// The code of the character at i (a double-byte character as lead * 256 + trail) and its length.
uint32_t char_code(std::string_view s, std::size_t i, std::size_t* len) {
    *len = sjis_char_len(s, i);
    if (*len == 0) return 0;
    if (*len == 2) return uint32_t(uint8_t(s[i])) << 8 | uint8_t(s[i + 1]);
    return uint8_t(s[i]);
}

// The sign of b compared with a, character by character: negative when b sorts first.
int32_t compare_chars(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    for (;;) {
        std::size_t na, nb;
        uint32_t ca = char_code(a, i, &na), cb = char_code(b, j, &nb);
        if (cb != ca) return cb < ca ? -1 : 1;
        if (na == 0) return 0;
        i += na;
        j += nb;
    }
}

// Offset of the first occurrence of pattern that begins and ends on character boundaries of text.
std::size_t find_chars(std::string_view text, std::string_view pattern) {
    for (std::size_t i = 0; i + pattern.size() <= text.size(); i += sjis_char_len(text, i)) {
        if (text.compare(i, pattern.size(), pattern) != 0) continue;
        std::size_t end = i + pattern.size();
        std::size_t k = i;
        while (k < end) k += sjis_char_len(text, k);
        if (k == end) return i;
    }
    return std::string_view::npos;
}

// The wildcard rule, on lower-cased texts: a "*" in either text at the current position matches all
// that follows; a "?" in either matches one character; other characters must be equal.
bool wildcard_match(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    for (;;) {
        if ((i < a.size() && a[i] == '*') || (j < b.size() && b[j] == '*')) return true;
        if (i >= a.size()) return j >= b.size();
        if (j >= b.size()) return false;
        std::size_t na = sjis_char_len(a, i), nb = sjis_char_len(b, j);
        if (a[i] != '?' && b[j] != '?' && a.substr(i, na) != b.substr(j, nb)) return false;
        i += na;
        j += nb;
    }
}

// Field index of a comma-separated text, trimmed and unquoted; none beyond the last field.
std::optional<std::string_view> comma_field(std::string_view text, int32_t index) {
    if (index < 0) return std::nullopt;
    std::size_t start = 0;
    for (int32_t k = 0; k < index; ++k) {
        std::size_t comma = sjis_find_char(text, ',', start);
        if (comma == std::string_view::npos) return std::nullopt;
        start = comma + 1;
    }
    std::size_t comma = sjis_find_char(text, ',', start);
    std::string_view field = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    return text_unquote(text_trim(field));
}

// --- Built-ins.

// chr$(c1, ..., cn): the bytes of each value from the lowest up to its first zero byte.
int chr(const builtin_call& call) {
    std::string text;
    for (int k = 1; k <= call.argc; ++k) {
        uint32_t v = uint32_t(arg_int(call, k));
        for (; v & 0xFF; v >>= 8) text += char(v & 0xFF);
    }
    push_text(text);
    return 0;
}

int str(const builtin_call& call) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", arg_int(call, 1));
    vm_push_string(buf);
    return 0;
}

int atoi_builtin(const builtin_call& call) {
    vm_push_int(text_decimal(arg_text(call, 1)));
    return 0;
}

int name_hash(const builtin_call& call) {
    vm_push_int(int32_t(crc32_str(sjis_lower(arg_text(call, 1)))));
    return 0;
}

int str_length(const builtin_call& call) {
    vm_push_int(int32_t(char_count(arg_text(call, 1))));
    return 0;
}

int str_left(const builtin_call& call) {
    std::string text = arg_text(call, 1);
    push_text(char_range(text, 0, count_arg(arg_int(call, 2))));
    return 0;
}

int str_right(const builtin_call& call) {
    std::string text = arg_text(call, 1);
    std::size_t n = count_arg(arg_int(call, 2));
    std::size_t chars = char_count(text);
    push_text(n >= chars ? std::string_view(text) : char_range(text, chars - n, n));
    return 0;
}

int str_mid(const builtin_call& call) {
    std::string text = arg_text(call, 1);
    push_text(char_range(text, count_arg(arg_int(call, 2)), count_arg(arg_int(call, 3))));
    return 0;
}

int str_lower(const builtin_call& call) {
    push_text(sjis_lower(arg_text(call, 1)));
    return 0;
}

int str_upper(const builtin_call& call) {
    push_text(sjis_upper(arg_text(call, 1)));
    return 0;
}

// str_find(text, pattern): the index in characters of the first occurrence, without regard to case.
int str_find(const builtin_call& call) {
    std::string text = sjis_upper(arg_text(call, 1));
    std::string pattern = sjis_upper(arg_text(call, 2));
    std::size_t at = find_chars(text, pattern);
    vm_push_int(at == std::string_view::npos ? -1 : int32_t(char_count(std::string_view(text).substr(0, at))));
    return 0;
}

int str_compare(const builtin_call& call) {
    vm_push_int(compare_chars(arg_text(call, 1), arg_text(call, 2)));
    return 0;
}

int str_compare_nocase(const builtin_call& call) {
    vm_push_int(compare_chars(sjis_lower(arg_text(call, 1)), sjis_lower(arg_text(call, 2))));
    return 0;
}

int str_match(const builtin_call& call) {
    vm_push_int(wildcard_match(sjis_lower(arg_text(call, 1)), sjis_lower(arg_text(call, 2))) ? -1 : 0);
    return 0;
}

int field_count(const builtin_call& call) {
    std::string text = arg_text(call, 1);
    int32_t n = 1;
    for (std::size_t at = sjis_find_char(text, ','); at != std::string_view::npos; at = sjis_find_char(text, ',', at + 1))
        ++n;
    vm_push_int(n);
    return 0;
}

int field_get(const builtin_call& call) {
    std::string text = arg_text(call, 1);
    push_text(comma_field(text, arg_int(call, 2)).value_or(std::string_view()));
    return 0;
}

int stub_text(const builtin_call&) {
    vm_push_int(0);
    return 0;
}

constexpr std::array string_table = {
    builtin("chr$", chr),
    builtin("str$", str),
    builtin("atoi", atoi_builtin),
    builtin("name_hash", name_hash),
    builtin("str_length", str_length),
    builtin("str_left$", str_left),
    builtin("str_right$", str_right),
    builtin("str_mid$", str_mid),
    builtin("str_lower$", str_lower),
    builtin("str_upper$", str_upper),
    builtin("str_find", str_find),
    builtin("str_compare", str_compare),
    builtin("str_compare_nocase", str_compare_nocase),
    builtin("str_match", str_match),
    builtin("field_count", field_count),
    builtin("field_get$", field_get),
    builtin("stub_text", stub_text),
};
static_assert(names_unique(string_table));

}  // namespace

std::span<const builtin_entry> string_builtins() { return string_table; }

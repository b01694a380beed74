// Shift-JIS (code page 932) helpers used everywhere text is handled.
//
// A double-byte character is a lead byte (0x81-0x9F, 0xE0-0xFC) and the byte after it. The trail byte
// can be 0x40-0xFC, so it may look like "\" (0x5C) or an ASCII letter: code that searches, splits or
// folds case must step by characters, never by bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr bool sjis_is_lead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Length in bytes of the character at s[i]: 2 for a lead byte followed by a byte that exists and is
// not NUL, else 1 (0 at the end of the view). Never steps past the end or over a NUL.
inline std::size_t sjis_char_len(std::string_view s, std::size_t i) {
    if (i >= s.size()) return 0;
    if (sjis_is_lead(uint8_t(s[i])) && i + 1 < s.size() && s[i + 1] != '\0') return 2;
    return 1;
}

// Pointer to the character after the one at p in a NUL-terminated text; p itself at the NUL.
inline const char* sjis_next(const char* p) {
    if (*p == '\0') return p;
    if (sjis_is_lead(uint8_t(*p)) && p[1] != '\0') return p + 2;
    return p + 1;
}

// ASCII-only case folding: A-Z / a-z of single-byte characters change; both bytes of a double-byte
// character are left alone.
std::string sjis_lower(std::string_view s);
std::string sjis_upper(std::string_view s);
void sjis_lower_in_place(std::string& s);

// Whether two texts are equal when ASCII letters are folded (double-byte characters compare exactly).
bool sjis_iequal(std::string_view a, std::string_view b);

// Offset of the first character equal to c (a single-byte character), or npos. A trail byte never
// matches. sjis_find_last_of: the last one.
std::size_t sjis_find_char(std::string_view s, char c, std::size_t from = 0);
std::size_t sjis_find_last_char(std::string_view s, char c);
// Offset of the first occurrence of needle that starts on a character boundary of s, or npos: the
// trail byte of one character and the lead byte of the next never form a match. An empty needle is
// found nowhere.
std::size_t sjis_find(std::string_view s, std::string_view needle);

// The longest prefix of s of at most max_bytes bytes that ends on a character boundary.
std::string_view sjis_cut(std::string_view s, std::size_t max_bytes);

// Conversions at the edge of the platform layer. A byte sequence that cannot be converted is
// replaced by "?" (lossy) in the plain forms; the strict forms return none instead.
std::string sjis_to_utf8(std::string_view s);
std::string utf8_to_sjis(std::string_view s);
std::optional<std::string> sjis_to_utf8_strict(std::string_view s);
std::optional<std::string> utf8_to_sjis_strict(std::string_view s);

/*
 * Folds, compares, searches, cuts and converts CP932 text. The text helpers walk forward from the
 * start with sjis_char_len, since a byte seen on its own may be a trail byte or a whole character.
 * Conversions go through convert(), where each direction has one iconv descriptor, opened on first
 * use and shared by callers under that direction's lock.
 */
#include "platform/sjis.h"

#include <iconv.h>
#include <cerrno>
#include <mutex>

namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

template <class F>
std::string fold(std::string_view s, F f) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size();) {
        std::size_t n = sjis_char_len(out, i);
        // 0x83 0x41 is one character whose trail byte equals "A": its length is 2, so it is
        // skipped whole and lowering does not make it 0x83 0x61.
        if (n == 1) out[i] = f(out[i]);
        i += n;
    }
    return out;
}

// One converter per direction, created on first use. iconv descriptors keep state, so each use
// resets it and runs under a lock; conversions are short and happen only at the platform's edge.
struct converter {
    converter(const char* to_code, const char* from_code) : to(to_code), from(from_code) {}
    const char* to;
    const char* from;
    // The value iconv_open returns on failure also means "not open yet", so a failed open is tried
    // again on the next call.
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    std::mutex lock;
};
converter to_utf8{"UTF-8", "CP932"};
converter to_sjis{"CP932", "UTF-8"};

std::optional<std::string> convert(converter& cv, std::string_view in, bool lossy) {
    std::lock_guard guard(cv.lock);
    if (cv.cd == reinterpret_cast<iconv_t>(-1)) {
        cv.cd = iconv_open(cv.to, cv.from);
        if (cv.cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    }
    // A strict call may have returned midway through its input, so the state is reset before use.
    iconv(cv.cd, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    out.reserve(in.size() * 3 / 2 + 4);
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    char buf[512];
    while (src_left > 0) {
        char* dst = buf;
        std::size_t dst_left = sizeof buf;
        std::size_t r = iconv(cv.cd, &src, &src_left, &dst, &dst_left);
        out.append(buf, std::size_t(dst - buf));
        if (r == std::size_t(-1)) {
            // The output buffer is full; src and src_left already stand past what was converted,
            // so the loop resumes there.
            if (errno == E2BIG) continue;
            if (!lossy) return std::nullopt;
            // EILSEQ or EINVAL (a truncated character at the end): skip one byte.
            out.push_back('?');
            ++src;
            --src_left;
            iconv(cv.cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

}  // namespace

std::string sjis_lower(std::string_view s) { return fold(s, ascii_lower); }
std::string sjis_upper(std::string_view s) { return fold(s, ascii_upper); }

void sjis_lower_in_place(std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = sjis_char_len(s, i);
        if (n == 1) s[i] = ascii_lower(s[i]);
        i += n;
    }
}

bool sjis_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size();) {
        std::size_t n = sjis_char_len(a, i);
        if (n == 2) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
        } else if (ascii_lower(a[i]) != ascii_lower(b[i])) {
            return false;
        }
        // b must step the same way; with equal lead bytes it does.
        if (sjis_char_len(b, i) != n) return false;
        i += n;
    }
    return true;
}

std::size_t sjis_find_char(std::string_view s, char c, std::size_t from) {
    // Starts at 0 even when from is larger, because from may fall on a trail byte: in 0x83 0x5C
    // 0x5C, a search for 0x5C from 1 gives 2.
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = sjis_char_len(s, i);
        if (n == 1 && i >= from && s[i] == c) return i;
        i += n;
    }
    return std::string_view::npos;
}

std::size_t sjis_find_last_char(std::string_view s, char c) {
    // Keeps the latest hit of a forward walk; going backward, a trail byte could pass for a match.
    std::size_t found = std::string_view::npos;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = sjis_char_len(s, i);
        if (n == 1 && s[i] == c) found = i;
        i += n;
    }
    return found;
}

std::size_t sjis_find(std::string_view s, std::string_view needle) {
    if (needle.empty()) return std::string_view::npos;
    for (std::size_t i = 0; i < s.size(); i += sjis_char_len(s, i))
        if (s.compare(i, needle.size(), needle) == 0) return i;
    return std::string_view::npos;
}

std::string_view sjis_cut(std::string_view s, std::size_t max_bytes) {
    if (s.size() <= max_bytes) return s;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t n = sjis_char_len(s, i);
        // Two double-byte characters cut to 3 bytes: the second would end at 4, so 2 bytes remain.
        // The result still points into the storage of s.
        if (i + n > max_bytes) break;
        i += n;
    }
    return s.substr(0, i);
}

// A lossy convert gives none only when iconv_open fails; the input bytes then come back
// unconverted.
std::string sjis_to_utf8(std::string_view s) { return convert(to_utf8, s, true).value_or(std::string(s)); }
std::string utf8_to_sjis(std::string_view s) { return convert(to_sjis, s, true).value_or(std::string(s)); }
std::optional<std::string> sjis_to_utf8_strict(std::string_view s) { return convert(to_utf8, s, false); }
std::optional<std::string> utf8_to_sjis_strict(std::string_view s) { return convert(to_sjis, s, false); }

/*
 * Turns typed name and value records into tab-separated lines and back. Writing percent-escapes
 * names and values, so that tabs and line breaks inside them cannot pass for separators. Parsing
 * therefore splits at the raw separators first and unescapes the two fields afterwards.
 */
#include "platform/store_file.h"

#include <cstdint>

namespace {

const char hex[] = "0123456789ABCDEF";

std::string escape_field(std::string_view s) {
    std::string out;
    for (char c : s) {
        // "%" is escaped as well, or a literal "%09" in a name would be read back as a tab.
        if (c == '%' || c == '\t' || c == '\r' || c == '\n') {
            out += '%';
            out += hex[uint8_t(c) >> 4];
            out += hex[uint8_t(c) & 15];
        } else {
            out += c;
        }
    }
    return out;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string unescape_field(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A "%" without two hex digits after it stays as it is: "%zz" is read as "%zz".
        if (s[i] == '%' && i + 2 < s.size()) {
            int h = hex_value(s[i + 1]), l = hex_value(s[i + 2]);
            if (h >= 0 && l >= 0) {
                out += char(h * 16 + l);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

}  // namespace

std::vector<store_value> store_file_parse(std::string_view text) {
    std::vector<store_value> values;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        if (line.empty() || line[0] == '#') continue;
        std::size_t t1 = line.find('\t');
        // A missing first tab carries through as npos, so one test drops lines with fewer than two
        // tabs.
        std::size_t t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 == std::string_view::npos) continue;
        values.push_back({std::string(line.substr(0, t1)), unescape_field(line.substr(t1 + 1, t2 - t1 - 1)),
                          unescape_field(line.substr(t2 + 1))});
    }
    return values;
}

std::string store_file_text(std::span<const store_value> values) {
    // The leading "#" makes store_file_parse skip this line like a comment.
    std::string text = "#brivel-store 1\n";
    for (const store_value& v : values) text += v.type + "\t" + escape_field(v.name) + "\t" + escape_field(v.value) + "\n";
    return text;
}

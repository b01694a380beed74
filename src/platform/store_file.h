// The values file of one settings-store key ("values.txt" in the key's folder), as text:
//
//   #brivel-store 1
//   TYPE<TAB>name<TAB>value     one line per value, in the order first written
//
// TYPE "s" marks a text value; a line of any other type is kept but reads as missing. Lines starting
// with "#" and lines with fewer than two TABs are skipped. In names and values "%", TAB, CR and LF are
// written as %25, %09, %0D and %0A, so no text can end a line or a field early; a "%" that is not
// followed by two hex digits stands for itself.
//
// Pure text in and out, so the store and its fuzz target share it.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char store_text_type[] = "s";

struct store_value {
    std::string type, name, value;
    bool operator==(const store_value&) const = default;
};

// Every value line of the file, in file order (duplicates kept as read).
std::vector<store_value> store_file_parse(std::string_view text);
// The whole file for the values, header line first.
std::string store_file_text(std::span<const store_value> values);

// Text fields: the trimming, quoting and decimal rules of comma-separated texts, and the reader of the
// script text files built on them.
//
// A text file is read as lines of at most 2047 bytes:
//
//     line     := bytes up to "\n" (a "\r" right before it belongs to the line end)
//     comment  := from the first ";" or the first "//" to the end of the line
//     field    := the bytes of a cleaned line up to the next ","
//
// A longer line is read in pieces of at most 2047 bytes, each piece ending on a character boundary; a
// NUL ends the text of its line. ";", "/" and "," are single-byte characters that no trail byte equals,
// and every search steps by characters all the same.
//
// No Shift-JIS literals here: the fuzz target compiles this file without the CP932 character set.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The longest line, field or pending rest in bytes.
constexpr std::size_t text_line_max = 2047;

// Bytes up to 0x20 removed at both ends.
std::string_view text_trim(std::string_view text);
// One pair of enclosing double quotes removed when the text is at least 2 bytes long and both begins
// and ends with one.
std::string_view text_unquote(std::string_view text);
// The decimal reading: leading white space, an optional sign, then digits up to the first other
// character; 0 when there are none. A reading beyond the int range stops at INT_MIN or INT_MAX.
int32_t text_decimal(std::string_view text);

// Cuts a line at its first ";" and its first "//" and trims it; empty when nothing is left.
std::string_view line_clean(std::string_view line);
// The same, but none for a line that holds only a comment (a ";" or "//" with nothing but blanks
// before it). A line that is empty or blank only gives the empty text.
std::optional<std::string_view> line_clean_comment(std::string_view line);

// An open text file for reading: its bytes, the read position and the pending rest of a line that
// field reads left.
struct text_reader {
    std::string data;
    std::size_t position = 0;
    std::string pending;
};

// The next raw line without its line end; none at the end of the data.
std::optional<std::string> text_reader_line(text_reader& r);
// The next comma-separated field, cleaned; the empty text at the end of the data. Lines that are
// empty after cleaning are passed over; a "," at the end of a line leaves one more, empty, field.
std::string text_reader_field(text_reader& r);
// The pending rest when there is one, else the next line that is not only a comment; cleaned. A blank
// line gives the empty text; so does the end of the data.
std::string text_reader_next_line(text_reader& r);
// The pending rest when there is one, else the next line that is not empty after cleaning; cleaned.
// The empty text at the end of the data.
std::string text_reader_next_text(text_reader& r);

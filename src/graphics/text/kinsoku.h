// Japanese line-breaking rules: the characters that may not begin a line (GYOUTOUKINSOKU) and those
// that may not end one (GYOUMATUKINSOKU).
//
// A set is a Shift-JIS text of at most 255 bytes, read from the settings on first use. A character (one
// byte, or two after a lead byte) belongs to a set when one of the set's characters equals it: the set
// is walked character by character, so "[" is no member through the trail byte of "ー" (0x81 0x5B).
#pragma once
#include <string_view>

// 1 when the first character of text may not begin a line / may not end one; an empty text has no
// character and is in no set.
int kinsoku_cannot_start(std::string_view text);
int kinsoku_cannot_end(std::string_view text);

// Whether the first character of text is one of the characters of set.
bool kinsoku_member(std::string_view set, std::string_view text);

// Replaces both sets (each cut on a character boundary to 255 bytes), as the settings would give
// them. kinsoku_sets_reset: read them from the settings again on the next use (tests).
void kinsoku_sets_set(std::string_view cannot_start, std::string_view cannot_end);
void kinsoku_sets_reset();

// Line breaking: the next line of the message window's pending text, by the width of its glyphs and
// the Japanese line-breaking rules (kinsoku.h) of KINSOKU_TYPE.
#pragma once
#include <string>

struct text_style;

// Line flags of a message step.
enum : int {
    line_quote_starts = 1,    // a quotation starts
    line_quote_ends = 2,      // a quotation ends
    line_round_brackets = 4,  // "（" and "『" open, "）" and "』" close a quotation too
};

// Takes the next line from pending (which loses it) into line_out. The line is what fits into the
// room left after the style's cursor (area width - cursor x + origin x; down the page the height),
// broken where the rules allow; every advance measured goes into the console's work advance table.
// A quotation's opening bracket sets the style's indent (INDENTOFFSET + the width so far, under
// SPACEINDENT), its closing one clears it; under SPACEINDENT an indented line start drops its leading
// blanks. During fast skip the whole pending text goes and unread_out is 1 unless the current line
// is read. A null style means the default record (its indent changes then count for nothing).
//
// A line holds at most 1024 characters. An empty line means nothing fitted: the caller moves to the
// next line and tries again. At the start of a line (the cursor at most the indent from the origin)
// the first character is always taken, even when it is wider than the whole area, so that a text
// never turns into endless empty lines. A NUL ends the text.
void text_break_line(text_style* style, std::string& pending, std::string& line_out, int flags, int& unread_out);

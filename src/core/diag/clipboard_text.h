// Plain-text clipboard access for the engine: the clipboard built-ins, the text trace and the copy of
// every error and warning box text. Texts are Shift-JIS. Main thread only.
#pragma once

// Set by every successful clipboard_set_text, cleared by clipboard_add_text: while it is set, the
// clipboard holds what a script or the trace put there, and box texts are appended to it.
extern int clipboard_append_flag;

// Copies the clipboard's text into buffer, cut at a character boundary to at most size - 1 bytes,
// and terminates it; returns its length. An empty buffer and 0 when the clipboard holds no text
// (nothing is written when size is 0).
int clipboard_get_text(char* buffer, int size);

// Puts the text on the clipboard and sets clipboard_append_flag: 0, or -1 when the clipboard cannot
// take it (then the clipboard and the flag are unchanged).
int clipboard_set_text(const char* text);

// The way a box text reaches the clipboard. After clipboard_set_text the text is appended to what
// the clipboard holds (no separator) while the two together stay below 4096 bytes; otherwise, or
// when the flag is clear, the text replaces the clipboard's contents. Clears clipboard_append_flag,
// so a second box in a row replaces the text again.
void clipboard_add_text(const char* text);

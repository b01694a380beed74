// The clipboard: plain text only, as Shift-JIS bytes (the backends convert to and from UTF-8).
// Main thread only.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The clipboard's text, or none when it holds no text.
std::optional<std::string> os_clipboard_get();
// Puts the text on the clipboard. False when it cannot (the clipboard is unchanged).
bool os_clipboard_set(std::string_view text);
// A counter that changes whenever the clipboard's contents change.
uint32_t os_clipboard_sequence();

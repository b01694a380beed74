// The screen capture (F5 and its menu command) and the text-save dialog of textfile_create.
//
// A capture is a 32-bit bottom-up BMP of the visible screen, optionally with the overlay image
// "capture_copyright" (and its 8-bit mask "capture_copyright_") laid over it:
//
//   offset  size      field
//   0       2         "BM"
//   2       4         file size: 56 + 4 x W x H
//   6       4         0
//   10      4         54, the pixel data's offset
//   14      40        info header: 40, W, +H, 1 plane, 32 bits, BI_RGB, then zeros
//   54      4 x W x H rows, the bottom row first; blue, green, red and the page's fourth byte
//   54+4WH  2         two zero bytes
//
// Main thread only.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Asks for a file in the capture folder and writes the capture there: 0 when a file was written, -1
// otherwise.
int screen_capture();
// 0 when written; 1 when there is no 32-bit screen page, the overlay falls wholly outside the screen
// or the file cannot be written (then nothing is left at the path).
int capture_bmp_write(const std::string& path);
// "BASE(YY年MM月DD日 hh時mm分ss秒).bmp" of now, made into one file name.
std::string capture_default_name(std::string_view base);
// The capture folder becomes the folder of the path (no trailing separator).
void capture_folder_remember(const std::string& path);
// The folder the next capture dialog opens in.
const std::string& capture_folder();

// The characters a file name must not hold (\ / : , ; * ? ' < > |) made full-width, character by
// character.
std::string file_name_full_width(std::string_view name);

// The common open or save dialog over the main window, the input method on while it is up: the path
// chosen, cut to 259 bytes; none when the player cancelled, the dialog failed (after the error box
// "エラーです") or the file name had 192 bytes or more (after the box "ファイル名が長すぎます").
std::optional<std::string> file_name_dialog(bool save, const char* title, std::string folder, const char* filter_name,
                                            const char* pattern, const char* extension, std::string suggested);
// The folder of an engine path, without its trailing separator (empty for a bare name).
std::string file_folder_of(const std::string& path);

// Offers the suggested path in the save dialog: the path chosen, none when the player cancelled, the
// dialog failed (after the error box) or the name was too long (after its box), so no file is made.
std::optional<std::string> text_save_dialog(const std::string& suggested_path);

// Feeds arbitrary bytes to the ".cur" reader. What it takes is a 32 x 32 picture with every pixel
// present and its hot spot inside.
#include <cstddef>
#include <cstdint>
#include <span>

#include "shell/input/cur_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::optional<os_cursor_image> img = cur_file_read(std::span<const uint8_t>(data, size));
    if (!img) return 0;
    if (img->width != 32 || img->height != 32 || img->pixels.size() != 32 * 32) __builtin_trap();
    if (img->hot_x < 0 || img->hot_x >= 32 || img->hot_y < 0 || img->hot_y >= 32) __builtin_trap();
    return 0;
}

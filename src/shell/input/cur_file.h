// ".cur" cursor files: a directory of pictures, each a device-independent bitmap with its own mask.
//
//     offset size
//     0      2    reserved, 0
//     2      2    type, 2 for a cursor
//     4      2    count of entries, 1 ... 64
//     6      16n  entries:
//                   +0  1  width (0 means 256)     +1  1  height (0 means 256)
//                   +2  1  colours                 +3  1  reserved
//                   +4  2  hot spot x              +6  2  hot spot y
//                   +8  4  bytes of the picture    +12 4  offset of the picture in the file
//
//     picture:
//     0      4    header size, at least 40
//     4      4    width (i32)
//     8      4    height (i32): twice the picture's, the colour rows and the mask rows
//     12     2    planes, 1
//     14     2    bits per pixel: 1, 4, 8, 24 or 32
//     16     4    compression, 0
//     32     4    colours used (0: all 2^bits) for 1, 4 and 8 bits
//     size   4c   palette: blue, green, red, unused
//            ...  colour rows, then 1-bit mask rows (1 = transparent), bottom row first, each padded
//                 to a multiple of 4 bytes
//
// All little-endian. The 32 x 32 picture is taken, else the nearest in size scaled to 32 x 32 (hot
// spot with it). 32-bit pictures use their alpha when any pixel has some, else the mask. A file is
// taken whole or refused.
#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "platform/os_input.h"

std::optional<os_cursor_image> cur_file_read(std::span<const uint8_t> bytes);

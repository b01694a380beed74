// The system's own compressed image formats, KWT (true colour) and KW8 (256 colours): file headers,
// the coded pixel data and the encoder. Pure functions over bytes; kwt_image.h loads and saves them.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kwt_header_size = 20;
inline constexpr std::size_t kw8_header_size = 788;
inline constexpr std::size_t kwt_max_base_name = 263;  // characters, without the terminating NUL

inline constexpr char kwt_magic_plain[] = "KWOMTC00";
inline constexpr char kwt_magic_plain_diff[] = "KWOMTC01";
inline constexpr char kwt_magic_scrambled[] = "KWOMTS00";
inline constexpr char kwt_magic_scrambled_diff[] = "KWOMTS01";
inline constexpr char kw8_magic[] = "KWOM8_00";

// The two bytes the writer of scrambled files puts after the coded data before scrambling; a
// descrambled file that does not end in them was scrambled with another key.
inline constexpr std::array<uint8_t, 2> kwt_check_marker{0x5A, 0xA5};

// (dx, dy) of the pixel a copy code reads, relative to the pixel being written.
struct kwt_neighbour {
    int8_t dx, dy;
};
inline constexpr std::array<kwt_neighbour, 32> kwt_neighbours{{
    {-1, 0},  {-2, 0},  {-3, 0},  {-4, 0},  {-5, 0},  {-6, 0}, {3, -1},  {2, -1},  {1, -1},  {0, -1},  {-1, -1},
    {-2, -1}, {-3, -1}, {3, -2},  {2, -2},  {1, -2},  {0, -2}, {-1, -2}, {-2, -2}, {-3, -2}, {3, -3},  {2, -3},
    {1, -3},  {0, -3},  {-1, -3}, {-2, -3}, {-3, -3}, {2, -4}, {1, -4},  {0, -4},  {-1, -4}, {-2, -4},
}};
inline constexpr std::array<kwt_neighbour, 16> kw8_neighbours{{
    {-1, 0},
    {-2, 0},
    {-3, 0},
    {-4, 0},
    {3, -1},
    {2, -1},
    {1, -1},
    {0, -1},
    {-1, -1},
    {-2, -1},
    {-3, -1},
    {2, -2},
    {1, -2},
    {0, -2},
    {-1, -2},
    {-2, -2},
}};

enum class kwt_kind { plain, plain_diff, scrambled, scrambled_diff, eight };

// Which kind a header's first eight bytes name, none for any other magic.
std::optional<kwt_kind> kwt_kind_of(std::span<const uint8_t> header);
bool kwt_is_scrambled(kwt_kind kind);

// What the header cache answers from the first bytes of a file: the kind and the width and height as
// the header states them (not checked against the limits). None for another magic or fewer than 16
// bytes.
struct kwt_header_info {
    kwt_kind kind = kwt_kind::plain;
    int32_t width = 0, height = 0;
};
std::optional<kwt_header_info> kwt_read_header(std::span<const uint8_t> header);

// A whole file, checked: the header fields, the base name of a difference kind and the coded data
// (exactly data_size bytes, which the file holds).
struct kwt_file_view {
    kwt_kind kind = kwt_kind::plain;
    int32_t width = 0, height = 0;
    uint32_t data_size = 0;
    std::string base_name;
    std::span<const uint8_t> palette;  // KW8: 768 bytes of blue, green, red
    std::span<const uint8_t> data;
};

enum class kwt_parse_status { ok, wrong_magic, damaged };
// KWT kinds only (kw8 false) or KW8 only (kw8 true). Damaged: shorter than its header, name or data,
// a base name longer than 263 characters, a size outside the image limits, or more pixels than coded
// data of its size (less the check marker of the scrambled kinds) can give.
kwt_parse_status kwt_parse(std::span<const uint8_t> file, bool kw8, kwt_file_view& out);

// The stored data of a scrambled kind after XOR with the image key: the coded data without the
// check marker, or none when it does not end in the marker (scrambled with another key, or none).
std::optional<std::span<const uint8_t>> kwt_scrambled_codes(std::span<const uint8_t> descrambled);

// Decodes coded pixel data. KWT: into width x height pixels of four bytes (blue, green, red, 0);
// KW8: into width x height bytes. Both write pixels in order and stop at the first damage (a code
// past the data, a run past the image, a copy from outside the pixels already written): true when
// every pixel was produced; pixels not produced keep what the buffer held.
bool kwt_decode_pixels(std::span<const uint8_t> data, int32_t width, int32_t height, uint8_t* pixels32);
bool kw8_decode_pixels(std::span<const uint8_t> data, int32_t width, int32_t height, uint8_t* pixels8);

// Codes width x height pixels of three bytes (blue, green, red), rows without gaps.
std::vector<uint8_t> kwt_encode_data(std::span<const uint8_t> packed, int32_t width, int32_t height);
// A whole TC00 file around coded data.
std::vector<uint8_t> kwt_plain_file(int32_t width, int32_t height, std::span<const uint8_t> data);

// Scrambled KWT pictures with an image key loaded. The key is made here from a fixed seed, never a
// game's. Each input is read two ways:
//   - as stored: a scrambled kind is descrambled, and when it ends in the check marker its codes are
//     decoded and checked against a second, plain decoder;
//   - as the twin of a plain kind: its codes are scrambled with the marker into a TS00 or TS01 file,
//     which must read back to the same header, base name and codes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/files/byte_writer.h"
#include "core/files/scramble.h"
#include "graphics/image/kwt_codec.h"
#include "kwt_reference.h"

namespace {

bool key_loaded = [] {
    std::vector<uint8_t> key(object_key_size);
    uint32_t state = 0x2545F491u;
    for (uint8_t& b : key) {
        state = state * 1103515245u + 12345u;
        b = uint8_t(state >> 16);
    }
    return object_key_load(key) && set_key_table("fuzzing key");
}();

// The scrambled twin of a plain file.
std::vector<uint8_t> scrambled_twin(const kwt_file_view& plain) {
    const bool diff = plain.kind == kwt_kind::plain_diff;
    std::vector<uint8_t> stored(plain.data.begin(), plain.data.end());
    stored.insert(stored.end(), kwt_check_marker.begin(), kwt_check_marker.end());
    xor_key_table(stored);
    std::vector<uint8_t> file;
    byte_writer put{file};
    const char* magic = diff ? kwt_magic_scrambled_diff : kwt_magic_scrambled;
    put.bytes({reinterpret_cast<const uint8_t*>(magic), 8});
    put.i32(plain.width);
    put.i32(plain.height);
    put.u32(uint32_t(stored.size()));
    if (diff) {
        put.u16(uint16_t(plain.base_name.size() + 1));
        put.text_field(plain.base_name, plain.base_name.size() + 1);
    }
    put.bytes(stored);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!key_loaded) __builtin_trap();
    std::span<const uint8_t> file(data, size);
    kwt_file_view view;
    if (kwt_parse(file, false, view) != kwt_parse_status::ok) return 0;

    if (kwt_is_scrambled(view.kind)) {
        std::vector<uint8_t> plain(view.data.begin(), view.data.end());
        xor_key_table(plain);
        if (std::optional<std::span<const uint8_t>> codes = kwt_scrambled_codes(plain))
            check_against_reference(false, *codes, view.width, view.height);
        return 0;
    }

    std::vector<uint8_t> twin = scrambled_twin(view);
    kwt_file_view back;
    if (kwt_parse(twin, false, back) != kwt_parse_status::ok) __builtin_trap();
    if (!kwt_is_scrambled(back.kind) || back.width != view.width || back.height != view.height ||
        back.base_name != view.base_name)
        __builtin_trap();
    std::vector<uint8_t> plain(back.data.begin(), back.data.end());
    xor_key_table(plain);
    std::optional<std::span<const uint8_t>> codes = kwt_scrambled_codes(plain);
    if (!codes || !std::equal(codes->begin(), codes->end(), view.data.begin(), view.data.end())) __builtin_trap();
    check_against_reference(false, *codes, back.width, back.height);
    return 0;
}

// Feeds arbitrary bytes to the script-object reader as a scrambled ".bvo" file, the scrambled magic
// followed by the input, while an object key of the target's own is loaded (made from a fixed seed;
// it is no game's key). Whatever the reader accepts must keep the promises of script_object_check.h,
// its code must be the file's code XORed with the key (byte j with key byte j mod 1024), and without
// the key the same file must be refused.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "core/files/scramble.h"
#include "core/vm/script_object.h"
#include "fuzz/script_object_check.h"

namespace {

std::array<uint8_t, object_key_size> key;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    uint32_t state = 0x2545F491u;
    for (uint8_t& b : key) {
        state = state * 1664525u + 1013904223u;
        b = uint8_t(state >> 24);
    }
    if (!object_key_load(key)) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::vector<uint8_t> file(object_magic_scrambled, object_magic_scrambled + 16);
    file.insert(file.end(), data, data + size);
    std::optional<script_object_file> read = script_object_read(file);
    if (!read) return 0;
    if (!read->scrambled) __builtin_trap();
    std::size_t code_at = 32 + 8 * read->functions.size();
    for (std::size_t j = 0; j < read->code.size(); ++j)
        if (read->code[j] != (file[code_at + j] ^ key[j % object_key_size])) __builtin_trap();
    check_script_object(file, *read, key);

    object_key_clear();
    bool refused = !script_object_read(file);
    if (!object_key_load(key) || !refused) __builtin_trap();
    return 0;
}

// Script objects for tests that need code addresses but run no code: a plain object file of the given
// code size (zero bytes) and function table, installed under its name.
#pragma once
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "core/vm/script_object.h"

inline script_object* install_plain_object(std::string_view name, uint32_t code_size,
                                           std::vector<std::pair<uint32_t, uint32_t>> functions = {},
                                           uint32_t entry = object_no_entry) {
    std::vector<uint8_t> file(object_magic_plain, object_magic_plain + 16);
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) file.push_back(uint8_t(v >> (8 * i)));
    };
    u32(entry);
    u32(100);  // lines
    u32(uint32_t(functions.size()));
    for (auto [hash, offset] : functions) {
        u32(hash);
        u32(offset);
    }
    u32(code_size);
    file.resize(file.size() + code_size, 0);
    return script_object_load_bytes(name, file);
}

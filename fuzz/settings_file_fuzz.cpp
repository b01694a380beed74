// Feeds arbitrary bytes to the settings file reader as a settings file; a "#chain" line goes on in the
// same text, as a file chained to itself does, until the line limit. Whatever it stores must keep its
// promises: at most 400 entries, every key non-empty and free of blanks and control bytes, every value
// at most 511 bytes with no "|" character left, and the decimal reading defined for every value.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/config/settings_file.h"
#include "platform/sjis.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    env_reader reader = env_reader_start();
    std::optional<std::string> next = env_read_text(reader, text);
    while (next && reader.lines_left > 0) next = env_read_text(reader, text);

    if (reader.lines_left < 0 || reader.entries.size() > std::size_t(env_lines_max)) __builtin_trap();
    for (const env_entry& e : reader.entries) {
        if (e.key.empty()) __builtin_trap();
        for (char c : e.key)
            if (uint8_t(c) <= 0x20) __builtin_trap();
        if (e.value.size() > env_value_max) __builtin_trap();
        for (std::size_t i = 0; i < e.value.size();) {
            std::size_t n = sjis_char_len(e.value, i);
            if (n == 1 && e.value[i] == '|') __builtin_trap();
            i += n;
        }
        env_decimal(e.value);
    }
    for (const std::string& macro : reader.macros)
        if (macro.size() > env_value_max) __builtin_trap();
    return 0;
}

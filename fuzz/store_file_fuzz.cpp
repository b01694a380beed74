// Feeds arbitrary bytes to the settings store's values-file reader. Whatever it reads must survive a
// write and a second read unchanged, and the written file holds the header and one line per value:
// no name or value can end a line or a field early.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/store_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<store_value> values = store_file_parse(text);
    std::string again = store_file_text(values);
    if (std::size_t(std::count(again.begin(), again.end(), '\n')) != values.size() + 1) __builtin_trap();
    if (store_file_parse(again) != values) __builtin_trap();
    if (store_file_text(store_file_parse(again)) != again) __builtin_trap();
    return 0;
}

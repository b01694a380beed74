// Feeds arbitrary bytes to the script-object reader as a whole ".bvo" file. Whatever it accepts must
// keep the promises of script_object_check.h. No object key is loaded, so a scrambled file is always
// refused here (scrambled_object_fuzz.cpp reads them with a key).
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/vm/script_object.h"
#include "fuzz/script_object_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::span<const uint8_t> file(data, size);
    std::optional<script_object_file> read = script_object_read(file);
    if (!read) return 0;
    if (read->scrambled) __builtin_trap();
    check_script_object(file, *read);
    return 0;
}

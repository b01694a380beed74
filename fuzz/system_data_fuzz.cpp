// Feeds arbitrary bytes to the system data reader. A refused file makes no value; a good one restores
// into a table of its own whose release frees everything it made, and writing that table again gives
// a file the reader takes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "core/vm/variables.h"
#include "shell/save/save_file.h"
#include "shell/save/system_data.h"

void menu_update_checks() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::size_t objects = value_live_objects();
    auto contents = std::make_unique<system_data_contents>();
    system_data_verdict v = system_data_parse(std::span<const uint8_t>(data, size), *contents);
    if (value_live_objects() != objects) __builtin_trap();
    if (v != system_data_verdict::good) return 0;
    var_table_create(system_vars, int32_t(contents->records.size() / 16) + var_table_initial_capacity);
    save_blob_restorer restorer{contents->blob, {}};
    for (std::size_t at = 0; at < contents->records.size(); at += 16)
        var_table_append(system_vars, restorer.restore(std::span(contents->records).subspan(at, 16), scope_system));
    seen_table() = contents->seen;
    std::vector<uint8_t> again = system_data_bytes();
    auto reread = std::make_unique<system_data_contents>();
    if (system_data_parse(again, *reread) != system_data_verdict::good) __builtin_trap();
    if (reread->seen != contents->seen) __builtin_trap();
    var_table_free(system_vars);
    if (value_live_objects() != objects) __builtin_trap();
    return 0;
}

/*
 * Answers questions about the machine and creates folder paths. The processor facts are cached at
 * the first call, while available memory is asked for again on each call. make_dirs first collects
 * where the prefixes end, then makes them from the shortest on, so a parent exists before its
 * child.
 */
#include "core/diag/machine.h"

#include <vector>

#include "platform/os_files.h"
#include "platform/os_system.h"
#include "platform/sjis.h"

namespace {

constexpr int max_dir_levels = 999;
constexpr uint64_t unknown_memory = 0x40000000;

int cached_processors = -1;  // -1: not read yet
int cached_mmx = -1;

bool is_separator(char c) { return c == '\\' || c == '/'; }

}  // namespace

int processor_count() {
    if (cached_processors < 0) {
        int n = os_processor_count();
        cached_processors = n > 0 ? n : 1;
    }
    return cached_processors;
}

int cpu_has_mmx() {
    if (cached_mmx < 0) cached_mmx = os_cpu_has_mmx() ? 1 : 0;
    return cached_mmx;
}

int is_sjis_lead_byte(uint8_t byte) { return sjis_is_lead(byte) ? 1 : 0; }

uint64_t available_physical_memory() {
    uint64_t n = os_available_memory();
    return n ? n : unknown_memory;
}

int make_dirs(std::string_view path) {
    // The ends of the prefixes to make: each separator, then the whole path.
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < path.size();) {
        std::size_t n = sjis_char_len(path, i);
        if (n == 1 && is_separator(path[i])) ends.push_back(i);
        i += n;
    }
    ends.push_back(path.size());
    if (ends.size() >= std::size_t(max_dir_levels)) return 1;

    std::size_t start = 0;
    for (std::size_t end : ends) {
        // For "a//b" the ends are 1, 2 and 4: after the first, start is 2, so the end at 2 marks
        // an empty component. A trailing separator is skipped the same way.
        bool empty = end == start;
        start = end + 1;
        if (empty) continue;
        std::string_view prefix = path.substr(0, end);
        // A failure here leaves the folders made so far in place.
        if (!os_is_folder(prefix) && !os_make_folder(prefix)) return 1;
    }
    return 0;
}

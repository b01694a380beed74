// The queue of dropped files: filled by the backend, emptied by the window procedures.
#include "platform/os_drop.h"

#include <deque>

namespace {
std::deque<std::vector<std::string>> drops;
}

std::vector<std::string> os_take_dropped_files() {
    if (drops.empty()) return {};
    std::vector<std::string> names = std::move(drops.front());
    drops.pop_front();
    return names;
}

void os_drop_push(std::vector<std::string> names) {
    if (names.empty()) return;
    if (drops.size() >= os_drop_queue_limit) drops.pop_front();
    drops.push_back(std::move(names));
}

void os_drop_clear() { drops.clear(); }

#include "core/diag/memory.h"

#include <cstdlib>

#include "platform/os_dialogs.h"

namespace {

// Every block asks for this much more than its caller wants, so that small overruns of the
// system's own records land in slack instead of a neighbour.
constexpr std::size_t slack = 32;

int fail_countdown = 0;

bool injected_failure() {
    if (fail_countdown <= 0) return false;
    return --fail_countdown == 0;
}

void out_of_memory(const char* caption) {
    os_message_box(0, "メモリ容量が不足しています。処理を中断します。", caption, os_box_buttons::ok, os_box_icon::error,
                   false);
}

}  // namespace

void* mem_alloc(std::size_t size) {
    void* p = (injected_failure() || size > SIZE_MAX - slack) ? nullptr : std::malloc(size + slack);
    if (!p) out_of_memory("malloc");
    return p;
}

void* mem_alloc_zeroed(std::size_t size) {
    void* p = (injected_failure() || size > SIZE_MAX - slack) ? nullptr : std::calloc(1, size + slack);
    if (!p) out_of_memory("malloc");
    return p;
}

void* mem_realloc(void* block, std::size_t size) {
    void* p = (injected_failure() || size > SIZE_MAX - slack) ? nullptr : std::realloc(block, size + slack);
    if (!p) out_of_memory("realloc");
    return p;
}

void mem_free(void* block) { std::free(block); }

bool mem_reuse() {
    if (!injected_failure()) return true;
    out_of_memory("malloc");
    return false;
}

void mem_fail_after(int n) { fail_countdown = n; }

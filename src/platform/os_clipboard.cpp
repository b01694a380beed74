#include "platform/os_clipboard.h"

#include <atomic>

#include "platform/os_backend.h"

namespace {
std::atomic<uint32_t> sequence{1};
}

std::optional<std::string> os_clipboard_get() { return os_backend_active()->clipboard_get(); }

bool os_clipboard_set(std::string_view text) {
    if (!os_backend_active()->clipboard_set(text)) return false;
    ++sequence;
    return true;
}

uint32_t os_clipboard_sequence() { return sequence; }

// Called by a backend when another program changed the clipboard.
void os_clipboard_changed_outside() { ++sequence; }

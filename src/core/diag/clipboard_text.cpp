#include "core/diag/clipboard_text.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/os_clipboard.h"
#include "platform/sjis.h"

namespace {

// The size of the buffer that collects appended box texts, terminator included.
constexpr int append_buffer_size = 4096;

}  // namespace

int clipboard_append_flag = 0;

int clipboard_get_text(char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    std::optional<std::string> text = os_clipboard_get();
    if (!text) return 0;
    // A text ends at its first NUL; a cut never leaves half a character at the end.
    std::string_view whole(text->c_str());
    std::string_view kept = sjis_cut(whole, std::size_t(size - 1));
    std::memcpy(buffer, kept.data(), kept.size());
    buffer[kept.size()] = '\0';
    return int(kept.size());
}

int clipboard_set_text(const char* text) {
    if (!os_clipboard_set(text ? text : "")) return -1;
    clipboard_append_flag = 1;
    return 0;
}

void clipboard_add_text(const char* text) {
    std::string_view added = text ? text : "";
    if (clipboard_append_flag) {
        char buffer[append_buffer_size];
        int length = clipboard_get_text(buffer, append_buffer_size);
        std::string joined;
        if (std::size_t(length) + added.size() < std::size_t(append_buffer_size))
            joined = std::string(buffer, std::size_t(length)) + std::string(added);
        else
            joined = sjis_cut(added, append_buffer_size - 1);
        os_clipboard_set(joined);
    } else {
        os_clipboard_set(added);
    }
    clipboard_append_flag = 0;
}

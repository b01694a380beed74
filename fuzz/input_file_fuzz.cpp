// Feeds arbitrary text to the input file's reader. A refused text names a line that exists and keeps
// no event; an accepted one keeps its times in order, every key a virtual key, every button 0-2 and
// every joystick value in range.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/headless/headless_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    headless_input_script s = headless_input_parse(text);
    if (s.error_line) {
        std::size_t lines = 1;
        for (char c : text) lines += c == '\n';
        if (!s.events.empty() || std::size_t(s.error_line) > lines || s.error.empty()) __builtin_trap();
        return 0;
    }
    uint32_t last = 0;
    for (const headless_input_event& e : s.events) {
        if (e.t < last) __builtin_trap();
        last = e.t;
        switch (e.kind) {
            case headless_input_kind::key_down:
            case headless_input_kind::key_up:
                if (e.a <= 0 || e.a > 255) __builtin_trap();
                break;
            case headless_input_kind::button_down:
            case headless_input_kind::button_up:
                if (e.a < 0 || e.a > 2) __builtin_trap();
                break;
            case headless_input_kind::joy_axis:
                if (e.a < 0 || e.a > 1 || e.b < -32768 || e.b > 32767) __builtin_trap();
                break;
            case headless_input_kind::joy_button:
                if (e.a < 0 || e.a > 31) __builtin_trap();
                break;
            default: break;
        }
    }
    return 0;
}

// Arbitrary control escapes run one after another: the input is cut at NUL bytes into escapes, each
// run from the script or from a replay (the low bit of its first byte, which is then dropped), while
// the console now and then stands in a replay, suspended, or asked to skip its top new line; the events
// are raised on the main thread. No escape may read past its end, the console keeps its bounds, and
// an escape recorded is the backlog's newest entry, whole.
#include <algorithm>
#include <string_view>

#include "fuzz/text_fuzz_support.h"
#include "graphics/text/control_escape.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    text_fuzz::start("text_escape_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    text_fuzz::begin(size && (data[0] & 1) ? "TATEGAKI\t1\n" : "");
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        std::size_t end = std::min(rest.find('\0'), rest.size());
        std::string_view piece = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (piece.empty()) continue;
        const uint8_t mode = uint8_t(piece[0]);
        piece.remove_prefix(1);
        console.replay_state = (mode & 0x06) == 0x06 ? 1 : 0;
        console.backlog_suspend = (mode & 0x18) == 0x18 ? 1 : 0;
        console.skip_top_newline = (mode >> 5) & 1;
        const backlog_bytes before = backlog_buffer();
        // The escape in a buffer of its own length, so that a read past its end is caught.
        std::string escape(piece);
        run_text_escape(escape, mode & 1);
        if (backlog_buffer() != before) {
            const backlog_bytes& b = backlog_buffer();
            if (!backlog_recording()) __builtin_trap();
            int32_t entry_size = b[backlog_size - 2] | b[backlog_size - 1] << 8;
            if (std::size_t(entry_size) != escape.size() + 4) __builtin_trap();
        }
        text_fuzz::check_console();
    }
    text_fuzz::end();
    return 0;
}

// Feeds arbitrary bytes to the Ogg reader as a sound file of a data set: its headers are read, and
// an opened file is decoded call by call through its passes, directly and as a stream's source.
// What opens must keep its promises: one or two channels, a rate; a decode hands out at least what
// was asked unless a pass ended, at most four times that (the rest on the next call, alone); once the
// last pass is over only silence follows. The first byte chooses the loop value and the size asked.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "sound_fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sound_fuzz_setup("f.ogg");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::optional<uint8_t> taken = sound_fuzz_take("f.ogg", data, size);
    if (!taken) return 0;
    const uint8_t choice = *taken;
    const int32_t loops = sound_fuzz_loop_value(choice);
    const uint32_t want = 4u << (choice >> 2 & 15);

    if (ogg_reader* r = ogg_reader_open("f.ogg", "", loops)) {
        pcm_format f;
        ogg_reader_format(r, &f);
        if (f.channels < 1 || f.channels > 2 || f.rate == 0) __builtin_trap();
        bool leftover_next = false;
        for (int calls = 0; calls < 24; ++calls) {
            const bool was_finished = ogg_reader_finished(r);
            ogg_decoded d = ogg_reader_decode(r, want);
            if (d.channels < 1 || d.channels > 2 || d.size % (2u * d.channels) != 0) __builtin_trap();
            if (!leftover_next && d.size > 4 * uint64_t(want)) __builtin_trap();
            if (was_finished && !leftover_next && (d.size != want || std::any_of(d.data, d.data + d.size, [](uint8_t b) { return b; })))
                __builtin_trap();
            leftover_next = d.size == 4 * uint64_t(want);
        }
        ogg_reader_close(r);
    }

    auto s = std::make_unique<sound_stream>();
    std::strcpy(s->name, "f.ogg");
    s->loops = loops;
    if (sound_stream_open_ogg(s.get()) == 0) {
        s->output_chunk = int32_t(want);
        for (int reads = 0; reads < 24 && s->stop_time == 0; ++reads) {
            sound_chunk c{};
            if (!sound_stream_read_ogg(s.get(), 1, &c)) break;
            sound_fuzz_check_chunk(*s, c);
        }
    }
    sound_stream_close_reader(s.get());
    return 0;
}

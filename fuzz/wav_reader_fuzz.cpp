// Feeds arbitrary bytes to the WAV reader as a sound file of a data set: the opener walks its
// chunks, and an opened file is read chunk by chunk (PCM copied, ADPCM decoded) through its passes.
// What opens must keep its promises: a format within the bounds, sample data that lies inside the
// file in whole blocks, chunk sizes of whole blocks; every chunk whole frames of the ring's format
// and no longer than a chunk can decode to. The first byte chooses the loop value and the chunks
// asked for at a time.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "sound_fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sound_fuzz_setup("f.wav");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::optional<uint8_t> taken = sound_fuzz_take("f.wav", data, size);
    if (!taken) return 0;
    const uint8_t choice = *taken;
    auto s = std::make_unique<sound_stream>();
    std::strcpy(s->name, "f.wav");
    s->loops = sound_fuzz_loop_value(choice);
    const int n = 1 + (choice >> 2 & 3);
    if (sound_stream_open_wav(s.get(), s->name, s->located_path) == 0) {
        const pcm_format& f = *s->source_format;
        if (f.channels < 1 || f.channels > 2 || f.rate == 0 || (f.tag != 1 && f.tag != 2)) __builtin_trap();
        if (f.block_align < 1 || s->data_size % f.block_align != 0 || s->source_chunk % f.block_align != 0)
            __builtin_trap();
        if (s->source_chunk <= 0 || uint64_t(s->data_start) + uint64_t(s->data_size) > size - 1) __builtin_trap();
        const uint64_t most = uint64_t(s->source_chunk) * n * (f.tag == 2 ? 4 : 1);
        for (int reads = 0; reads < 16 && s->stop_time == 0; ++reads) {
            sound_chunk c{};
            if (!sound_stream_read_wav(s.get(), n, &c)) break;
            sound_fuzz_check_chunk(*s, c);
            if (c.size > most) __builtin_trap();
        }
    }
    sound_stream_close_reader(s.get());
    return 0;
}

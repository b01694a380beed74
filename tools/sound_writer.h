// Writers of sound files for tests, benchmarks and game data, so that every sound is made by code:
// PCM WAV (8 or 16 bits, 1-2 channels, any rate) and Microsoft ADPCM WAV by hand, Ogg Vorbis through
// libvorbisenc. Sounds are described as a sequence of tones and silences.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One piece of a sound: a sine tone (frequency 0 is silence) at a level (0 ... 1 of full scale)
// for a number of milliseconds, on both channels or only one (pan -1 left, 1 right, 0 both).
struct sound_piece {
    double frequency = 0;
    double level = 0;
    uint32_t ms = 0;
    int pan = 0;
};

// 16-bit samples, channels interleaved, of the pieces one after another.
std::vector<int16_t> sound_samples(std::span<const sound_piece> pieces, uint32_t rate, int channels);

// A PCM WAV file: "RIFF", "fmt " (16 bytes), "data". 8-bit samples are the 16-bit ones' high bytes
// made unsigned.
std::vector<uint8_t> write_wav_pcm(std::span<const int16_t> samples, uint32_t rate, int channels, int bits);

// A Microsoft ADPCM WAV file: "fmt " of 50 bytes (the seven standard coefficient pairs), "fact",
// "data", blocks of block_align bytes (256 per channel when 0); the last block is padded with
// silence.
std::vector<uint8_t> write_wav_adpcm(std::span<const int16_t> samples, uint32_t rate, int channels,
                                     uint32_t block_align = 0);
// The coded blocks alone, for the decoder's benchmark.
std::vector<uint8_t> adpcm_encode(std::span<const int16_t> samples, int channels, uint32_t block_align);
uint32_t adpcm_samples_per_block(int channels, uint32_t block_align);

// An Ogg Vorbis file of quality -0.1 ... 1 (libvorbisenc's VBR); empty when the encoder refuses.
std::vector<uint8_t> write_ogg_vorbis(std::span<const int16_t> samples, uint32_t rate, int channels,
                                      float quality = 0.4f);

// Parses a piece written "tone:FREQ:LEVEL:MS[:left|right]" or "silence:MS".
std::optional<sound_piece> parse_sound_piece(std::string_view text);

// soundmake: writes a test sound (PCM or Microsoft ADPCM WAV, or Ogg Vorbis) from a description of
// tones and silences, so that no sound file needs to be kept with the sources.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/command_line.h"
#include "tools/host_files.h"
#include "tools/sound_writer.h"

namespace {

// Passed to tool_help and tool_misuse. The defaults quoted here are set separately at the top of
// main, so the two must be changed together.
constexpr tool_text text = {
    "soundmake",
    "usage: soundmake -o OUT [-f pcm8|pcm16|adpcm|ogg] [-r RATE] [-c 1|2] [-b BLOCK] [-q QUALITY] PIECE...\n",
    "\n"
    "Writes a sound made of the PIECEs, one after another.\n"
    "\n"
    "  -o OUT         the file to write\n"
    "  -f FORMAT      pcm16 (default) or pcm8: PCM WAV; adpcm: Microsoft ADPCM WAV;\n"
    "                 ogg: Ogg Vorbis\n"
    "  -r RATE        samples per second (default 44100)\n"
    "  -c 1|2         channels (default 2)\n"
    "  -b BLOCK       ADPCM block size in bytes (default 256 per channel)\n"
    "  -q QUALITY     Ogg Vorbis quality, -0.1 ... 1 (default 0.4)\n"
    "  --help         prints this text\n"
    "\n"
    "A PIECE is one of:\n"
    "  tone:FREQ:LEVEL:MS[:left|right]   a sine tone of FREQ Hz at LEVEL (0 ... 1 of full scale)\n"
    "                                    for MS milliseconds, on both channels or one\n"
    "  silence:MS                        MS milliseconds of silence\n",
};

// Succeeds only when strtoul consumes the whole text, so "44100x" and "" fail. A first '-' is
// refused because strtoul would wrap a negative number into a huge one. An overflowing number
// comes back as ULONG_MAX, which the callers' upper limits turn away. out is changed even on
// failure.
bool read_number(const char* digits, unsigned long& out) {
    char* end = nullptr;
    out = std::strtoul(digits, &end, 10);
    return end && end != digits && *end == '\0' && digits[0] != '-';
}

}  // namespace

// Reads options and pieces in one pass, then checks what depends on several of them, renders the
// samples once and hands them to the writer for the format. Options may stand between pieces; a
// repeated option replaces the earlier value, while pieces add up in order.
int main(int argc, char** argv) {
    std::string out, format = "pcm16";
    unsigned long rate = 44100, channels = 2, block = 0;
    float quality = 0.4f;
    std::vector<sound_piece> pieces;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--help") return tool_help(text);
        bool takes_value = a == "-o" || a == "-f" || a == "-r" || a == "-c" || a == "-b" || a == "-q";
        // Checked once for all these options, so each argv[++i] below stays within the arguments.
        if (takes_value && i + 1 >= argc) return tool_misuse(text, std::string(a) + " needs a value");
        if (a == "-o") {
            out = argv[++i];
        } else if (a == "-f") {
            format = argv[++i];
            if (format != "pcm8" && format != "pcm16" && format != "adpcm" && format != "ogg")
                return tool_misuse(text, "unknown format " + format);
        } else if (a == "-r") {
            if (!read_number(argv[++i], rate) || rate == 0 || rate > 1000000)
                return tool_misuse(text, "bad rate " + std::string(argv[i]));
        } else if (a == "-c") {
            if (!read_number(argv[++i], channels) || channels < 1 || channels > 2)
                return tool_misuse(text, "channels must be 1 or 2");
        } else if (a == "-b") {
            if (!read_number(argv[++i], block) || block > 65535)
                return tool_misuse(text, "bad block size " + std::string(argv[i]));
        } else if (a == "-q") {
            char* end = nullptr;
            quality = std::strtof(argv[++i], &end);
            // A nonzero *end means characters were left over, as in "0.4x".
            if (!end || *end || quality < -0.1f || quality > 1.0f) return tool_misuse(text, "bad quality");
        } else if (!a.empty() && a[0] == '-') {
            // The value in "-q -0.1" does not reach this test, since its own branch has already
            // stepped past it.
            return tool_misuse(text, "unknown option " + std::string(a));
        } else if (auto p = parse_sound_piece(a)) {
            pieces.push_back(*p);
        } else {
            return tool_misuse(text, "bad piece " + std::string(a));
        }
    }
    if (out.empty()) return tool_misuse(text, "no output (-o)");
    if (pieces.empty()) return tool_misuse(text, "no piece");
    const int ch = int(channels);
    // Waits until the loop is done because -c may follow -b. One channel needs at least 8 bytes;
    // two need 15 by the first test, and so 16 by the second. 0 passes and leaves the size to the
    // writer.
    if (format == "adpcm" && block != 0 && (block < 7u * channels + 1 || block % channels))
        return tool_misuse(text, "an ADPCM block holds 7 header bytes per channel and whole codes");

    std::vector<int16_t> samples = sound_samples(pieces, uint32_t(rate), ch);
    std::vector<uint8_t> bytes;
    if (format == "pcm8" || format == "pcm16")
        bytes = write_wav_pcm(samples, uint32_t(rate), ch, format == "pcm8" ? 8 : 16);
    else if (format == "adpcm")
        bytes = write_wav_adpcm(samples, uint32_t(rate), ch, uint32_t(block));
    else
        bytes = write_ogg_vorbis(samples, uint32_t(rate), ch, quality);
    if (bytes.empty()) {
        std::fprintf(stderr, "soundmake: the encoder refused this rate and channel count\n");
        return 1;
    }
    // The output is first touched here, so a bad argument or a refusing encoder leaves an existing
    // file alone.
    if (!host_write_file(out, bytes)) {
        std::fprintf(stderr, "soundmake: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

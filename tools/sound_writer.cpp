/*
 * Makes test sounds and encodes them as PCM WAV, ADPCM WAV or Ogg Vorbis. Text such as
 * tone:440:0.5:1000 is parsed into a piece, a list of pieces is rendered to 16-bit samples, and
 * the writers take those samples with the channels interleaved. The ADPCM path tries predictors
 * and step sizes on each block with the same coder that then produces the output, so a trial's
 * error is exactly the error of the stored block.
 */
#include "tools/sound_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>


namespace {

// Step factors in 1/256, indexed by the four-bit code just written: 230 shrinks the step, 768
// triples it. Codes 8 to 15 are the negative ones.
constexpr int32_t adaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
// Weights, in 1/256, of the last sample and the one before it. A block stores an index into this
// list and the WAV header stores the list itself, so the order matters to both.
constexpr int16_t coefficients[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};

// Chunk names are exactly four characters, written without a closing zero.
void put_id(std::vector<uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }
// Low byte first; bits above 16 are dropped, so a negative sample can be passed through uint16_t.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The state a decoder has at the same point: weights, step, and the last two decoded samples, s1
// the newer.
struct coder {
    int32_t c1, c2, delta, s1, s2;
    // Codes one sample and moves on as the decoder will; the nibble.
    uint8_t code(int32_t x) {
        // With weights 512 and -256, s1 = 1000 and s2 = 900 this gives 281600 >> 8 = 1100. For x =
        // 1150 and a step of 16, the error of 50 is 3.125 steps, so the code is 3 and the decoded
        // sample 1148.
        int32_t predicted = int32_t((int64_t(s1) * c1 + int64_t(s2) * c2) >> 8);
        double e = double(x - predicted) / delta;
        int32_t c = std::clamp(int32_t(std::lround(e)), -8, 7);
        int32_t sample = std::clamp(predicted + c * delta, -32768, 32767);
        // The history takes the decoded sample and not x. A decoder never sees x, and the two
        // would drift apart otherwise.
        s2 = s1;
        s1 = sample;
        // Two's complement in four bits: -1 becomes 15.
        uint8_t nibble = uint8_t(c & 15);
        int16_t d = int16_t((adaptation[nibble] * delta) >> 8);
        // The floor of 16 keeps the step from shrinking to 0, by which the next call would divide.
        // In the example above 230 * 16 >> 8 is 14, so the step stays 16.
        delta = d < 16 ? 16 : d;
        return nibble;
    }
};

// The predictor and starting delta that code this channel of the block with the least error.
void choose(const int16_t* block, int channels, int channel, uint32_t frames, int& predictor, int32_t& delta) {
    // Negative means that nothing was tried yet. A later trial must be strictly better, so ties
    // keep the earlier predictor and the smaller step.
    double best = -1;
    for (int p = 0; p < 7; ++p)
        for (int32_t d0 = 16; d0 <= 4096; d0 *= 2) {
            // Tries 7 predictors with 9 steps (16 to 4096, doubling), each from a new coder.
            // Frames 0 and 1 seed it as s2 and s1, so the block needs at least two frames.
            coder c{coefficients[p][0], coefficients[p][1], d0, block[channels + channel], block[channel]};
            double error = 0;
            // The first two frames are stored uncoded in the block header, so coding and its error
            // start at frame 2.
            for (uint32_t i = 2; i < frames; ++i) {
                int32_t x = block[i * channels + channel];
                c.code(x);
                error += double(x - c.s1) * double(x - c.s1);
            }
            if (best < 0 || error < best) {
                best = error;
                predictor = p;
                delta = d0;
            }
        }
}

}  // namespace

std::vector<int16_t> sound_samples(std::span<const sound_piece> pieces, uint32_t rate, int channels) {
    std::vector<int16_t> out;
    for (const sound_piece& p : pieces) {
        // A part of a frame is dropped: 250 ms at 44100 Hz is exactly 11025 frames, 1 ms is 44.
        const uint64_t frames = uint64_t(p.ms) * rate / 1000;
        for (uint64_t i = 0; i < frames; ++i) {
            // The phase starts at 0 in every piece. Level 1 peaks at 32767, and a frequency of 0
            // gives silence.
            double v = p.frequency > 0 ? p.level * 32767.0 * std::sin(2 * M_PI * p.frequency * double(i) / rate) : 0;
            int16_t s = int16_t(std::lround(std::clamp(v, -32768.0, 32767.0)));
            for (int c = 0; c < channels; ++c) {
                // Negative pan sounds only in channel 0 and positive only in channel 1; mono
                // ignores it.
                bool on = channels == 1 || p.pan == 0 || (p.pan < 0 ? c == 0 : c == 1);
                out.push_back(on ? s : int16_t(0));
            }
        }
    }
    return out;
}

std::vector<uint8_t> write_wav_pcm(std::span<const int16_t> samples, uint32_t rate, int channels, int bits) {
    std::vector<uint8_t> data;
    for (int16_t s : samples) {
        if (bits == 8) {
            // 8-bit WAV samples are unsigned around 128: -32768 becomes 0, 0 becomes 128 and 32767
            // becomes 255.
            data.push_back(uint8_t((s >> 8) + 128));
        } else {
            put16(data, uint16_t(s));
        }
    }
    const uint32_t block = uint32_t(channels * bits / 8);
    std::vector<uint8_t> out;
    put_id(out, "RIFF");
    // Counts everything after this field: the form name, both chunk headers, the format body, the
    // data and its pad byte.
    put32(out, uint32_t(4 + 8 + 16 + 8 + data.size() + data.size() % 2));
    put_id(out, "WAVE");
    put_id(out, "fmt ");
    put32(out, 16);
    put16(out, 1);
    put16(out, uint32_t(channels));
    put32(out, rate);
    put32(out, rate * block);
    put16(out, block);
    put16(out, uint32_t(bits));
    put_id(out, "data");
    put32(out, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    // Chunks are padded to an even length. The pad counts in the RIFF size but not in the data
    // size.
    if (data.size() % 2) out.push_back(0);
    return out;
}

// Each channel's 7 header bytes already hold two samples, and each remaining byte holds two codes.
// A 256-byte mono block gives 249 * 2 + 2 = 500, and so does a 512-byte stereo block. block_align
// must be at least 7 per channel.
uint32_t adpcm_samples_per_block(int channels, uint32_t block_align) {
    return (block_align - 7 * uint32_t(channels)) * 2 / uint32_t(channels) + 2;
}

// Takes one or two channels; a frame left incomplete at the end is ignored.
std::vector<uint8_t> adpcm_encode(std::span<const int16_t> samples, int channels, uint32_t block_align) {
    const uint32_t per_block = adpcm_samples_per_block(channels, block_align);
    const std::size_t frames = samples.size() / std::size_t(channels);
    std::vector<uint8_t> out;
    std::vector<int16_t> block(std::size_t(per_block) * channels);
    for (std::size_t first = 0; first < frames; first += per_block) {
        // Clears the previous block's samples, so a short last block ends in silence.
        std::fill(block.begin(), block.end(), int16_t(0));
        std::size_t n = std::min<std::size_t>(per_block, frames - first);
        std::copy_n(samples.begin() + std::ptrdiff_t(first * channels), n * channels, block.begin());
        coder c[2];
        int predictor[2] = {0, 0};
        int32_t delta[2] = {16, 16};
        for (int ch = 0; ch < channels; ++ch) {
            choose(block.data(), channels, ch, per_block, predictor[ch], delta[ch]);
            // The trial coders in choose are gone by now, so a new one starts from the chosen
            // values, which are also those the block header stores.
            c[ch] = {coefficients[predictor[ch]][0], coefficients[predictor[ch]][1], delta[ch], block[channels + ch],
                     block[ch]};
        }
        const std::size_t start = out.size();
        // The header is grouped by field, with the channels side by side in each, and the newer
        // sample (frame 1) comes before frame 0.
        for (int ch = 0; ch < channels; ++ch) out.push_back(uint8_t(predictor[ch]));
        for (int ch = 0; ch < channels; ++ch) put16(out, uint16_t(delta[ch]));
        for (int ch = 0; ch < channels; ++ch) put16(out, uint16_t(block[channels + ch]));
        for (int ch = 0; ch < channels; ++ch) put16(out, uint16_t(block[ch]));
        uint32_t nibbles = (per_block - 2) * uint32_t(channels);
        uint8_t byte = 0;
        for (uint32_t k = 0; k < nibbles; ++k) {
            // Codes alternate between channels, the first of each pair in the high half of the
            // byte. In stereo, k = 5 is frame 4 of channel 1.
            uint32_t frame = 2 + k / uint32_t(channels), ch = k % uint32_t(channels);
            uint8_t nib = c[ch].code(block[frame * channels + ch]);
            if (k % 2 == 0) {
                byte = uint8_t(nib << 4);
            } else {
                out.push_back(uint8_t(byte | nib));
            }
        }
        if (nibbles % 2) out.push_back(byte);
        // Blocks have no marker of their own; a decoder finds the next one by this fixed length.
        out.resize(start + block_align, 0);
    }
    return out;
}

std::vector<uint8_t> write_wav_adpcm(std::span<const int16_t> samples, uint32_t rate, int channels,
                                     uint32_t block_align) {
    if (block_align == 0) block_align = 256 * uint32_t(channels);
    const uint32_t per_block = adpcm_samples_per_block(channels, block_align);
    std::vector<uint8_t> data = adpcm_encode(samples, channels, block_align);
    const uint32_t frames = uint32_t(samples.size() / std::size_t(channels));
    std::vector<uint8_t> out;
    put_id(out, "RIFF");
    // As in write_wav_pcm, with a 50-byte format body and a fact chunk added.
    put32(out, uint32_t(4 + 8 + 50 + 8 + 4 + 8 + data.size() + data.size() % 2));
    put_id(out, "WAVE");
    put_id(out, "fmt ");
    put32(out, 50);
    put16(out, 2);
    put16(out, uint32_t(channels));
    put32(out, rate);
    // Average bytes a second: 22050 Hz mono in 256-byte blocks of 500 samples gives 11289.
    put32(out, uint32_t(uint64_t(rate) * block_align / per_block));
    put16(out, block_align);
    put16(out, 4);
    // Size of the extra format data: two 16-bit counts and seven pairs of weights, 4 + 28 bytes.
    put16(out, 32);
    put16(out, per_block);
    put16(out, 7);
    for (const auto& pair : coefficients) {
        put16(out, uint16_t(pair[0]));
        put16(out, uint16_t(pair[1]));
    }
    put_id(out, "fact");
    put32(out, 4);
    // The real length in frames. The blocks may hold more, because the last one is filled up.
    put32(out, frames);
    put_id(out, "data");
    put32(out, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2) out.push_back(0);
    return out;
}

std::vector<uint8_t> write_ogg_vorbis(std::span<const int16_t> samples, uint32_t rate, int channels, float quality) {
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // Settings that the encoder does not support give an empty result.
    if (vorbis_encode_init_vbr(&vi, channels, long(rate), quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x5EED);  // a fixed serial: the same sound gives the same bytes
    ogg_page og;
    ogg_packet op;
    auto put_page = [&] {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };
    ogg_packet header, comments, code;
    // A decoder needs these three packets first and in this order. The flush below ends their
    // page, so audio data begins on a new one.
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &code);
    while (ogg_stream_flush(&os, &og)) put_page();

    const std::size_t frames = samples.size() / std::size_t(channels);
    std::size_t done = 0;
    bool eos = false;
    while (!eos) {
        // Feeds up to 1024 frames at a time. Once none are left, a count of 0 tells the encoder
        // that the sound has ended, and it marks its last packet.
        const std::size_t n = std::min<std::size_t>(1024, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, int(n));
            for (std::size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c) buffer[c][i] = samples[(done + i) * channels + c] / 32768.0f;
            vorbis_analysis_wrote(&vd, int(n));
            done += n;
        }
        // One feeding can complete several blocks or none, so blocks, packets and pages are each
        // drained until nothing is ready. The last page carries the end mark that stops the outer
        // loop.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    put_page();
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
    }
    // The block goes before the encoder state it belongs to, and the info last, since that state
    // refers to it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::optional<sound_piece> parse_sound_piece(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    // Splits at each colon and always yields at least one part, so parts[0] exists even for empty
    // text.
    while (true) {
        std::size_t colon = text.find(':', at);
        parts.emplace_back(text.substr(at, colon == std::string_view::npos ? std::string_view::npos : colon - at));
        if (colon == std::string_view::npos) break;
        at = colon + 1;
    }
    auto number = [](const std::string& s, double& v) {
        char* end = nullptr;
        v = std::strtod(s.c_str(), &end);
        // The whole part must be a finite number of 0 or more; "nan" fails the comparison.
        return !s.empty() && end && *end == '\0' && v >= 0 && std::isfinite(v);
    };
    sound_piece p;
    double ms = 0;
    if (parts[0] == "silence" && parts.size() == 2 && number(parts[1], ms)) {
        // Fractions of a millisecond are dropped.
        p.ms = uint32_t(ms);
        return p;
    }
    if (parts[0] != "tone" || parts.size() < 4 || parts.size() > 5) return std::nullopt;
    if (!number(parts[1], p.frequency) || !number(parts[2], p.level) || !number(parts[3], ms) || p.level > 1)
        return std::nullopt;
    p.ms = uint32_t(ms);
    // The fifth part is optional, and any word but left or right refuses the whole piece.
    if (parts.size() == 5) {
        if (parts[4] == "left")
            p.pan = -1;
        else if (parts[4] == "right")
            p.pan = 1;
        else
            return std::nullopt;
    }
    return p;
}

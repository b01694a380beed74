// The sound readers against the libraries' own decoders on the same data: our Ogg reader (data
// source, a 4,096-byte read per block, libogg and libvorbis, 16-bit conversion) against
// libvorbisfile's ov_read on the same file, and our ADPCM decoder against libavcodec's adpcm_ms on
// the same blocks. The table at the end gives both times of each pair and their ratio.
//
//   sound_bench [benchmark options]
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files/byte_writer.h"
#include "core/files/vfs.h"
#include "media/sound/sound_readers.h"
#include "library_ratios.h"
#include "platform/headless/headless_control.h"
#include "platform/os_files.h"
#include "tools/host_files.h"
#include "tools/sound_writer.h"

namespace {

constexpr uint32_t rate = 44100;
constexpr int channels = 2;
constexpr uint32_t adpcm_block = 2048;

// These three are filled by make_files() and read by the benchmarks, so it must run before them.
std::string folder;
std::vector<uint8_t> adpcm_blocks;
pcm_format adpcm_source{};

// Music-like: a few notes of two tones, louder and softer, 20 seconds.
std::vector<int16_t> music() {
    std::vector<sound_piece> pieces;
    const double notes[] = {220, 277.2, 329.6, 440, 392, 349.2, 293.7, 261.6};
    for (int i = 0; i < 40; ++i) {
        // The loudness climbs from 0.3 to 0.5 in steps of 0.05 and starts again every five rounds.
        // A round lasts 400 + 100 ms, and 40 rounds make 20,000 ms.
        pieces.push_back({notes[i % 8], 0.3 + 0.05 * (i % 5), 400, 0});
        // The short piece takes the note three places on, doubled to lie an octave higher: round 0
        // follows 220 with 440 * 2 = 880.
        pieces.push_back({notes[(i + 3) % 8] * 2, 0.2, 100, i % 2 ? 1 : -1});
    }
    return sound_samples(pieces, rate, channels);
}

void make_files() {
    // The name is the same on each run, so leftovers of an interrupted run are written over; main
    // removes the folder at the end.
    folder = (std::filesystem::temp_directory_path() / "brivel-sound-bench").string();
    std::filesystem::create_directories(folder + "/data");
    std::vector<int16_t> samples = music();
    host_write_file(folder + "/data/music.ogg", write_ogg_vorbis(samples, rate, channels, 0.5f));
    // Both formats are made from the same samples.
    adpcm_blocks = adpcm_encode(samples, channels, adpcm_block);

    // A WAVE format header built by hand: tag 2 is Microsoft ADPCM, with 4 bits per sample.
    adpcm_source.tag = 2;
    adpcm_source.channels = channels;
    adpcm_source.rate = rate;
    adpcm_source.block_align = uint16_t(adpcm_block);
    adpcm_source.bits = 4;
    // Must match the bytes written below: 2 for the samples per block, 2 for the count and 7
    // coefficient pairs of 4 bytes, 2 + 2 + 28 = 32.
    adpcm_source.extra_size = 32;
    const uint32_t per_block = adpcm_samples_per_block(channels, adpcm_block);
    std::vector<uint8_t> extra;
    byte_writer w{extra};
    w.u16(uint16_t(per_block));
    w.u16(7);
    for (const auto& pair : adpcm_standard_coefficients) {
        w.i16(pair[0]);
        w.i16(pair[1]);
    }
    std::copy(extra.begin(), extra.end(), adpcm_source.extra);
    // "data" is a relative path, so the current folder has to be set before the source set is
    // added; ogg_ours then finds the file by its bare name.
    os_set_current_folder(folder);
    add_source_set("data", false);
}

// The whole file through the reader, as the streaming thread asks for it: one chunk at a time.
void ogg_ours(benchmark::State& state) {
    for (auto _ : state) {
        // Opening and closing lie inside the timed loop here and in ogg_vorbisfile, so both times
        // include reading the stream's headers.
        ogg_reader* r = ogg_reader_open("music.ogg", "", 0);
        if (!r) state.SkipWithError("no reader");
        std::size_t bytes = 0;
        while (r && !ogg_reader_finished(r)) bytes += ogg_reader_decode(r, uint32_t(ogg_chunk_bytes)).size;
        ogg_reader_close(r);
        benchmark::DoNotOptimize(bytes);
    }
}

void ogg_vorbisfile(benchmark::State& state) {
    const std::string path = folder + "/data/music.ogg";
    // The same chunk size as our reader is asked for.
    std::vector<char> buffer(ogg_chunk_bytes);
    for (auto _ : state) {
        OggVorbis_File vf;
        if (ov_fopen(path.c_str(), &vf) != 0) state.SkipWithError("vorbisfile");
        std::size_t bytes = 0;
        int section = 0;
        // Asks for little-endian, 2-byte, signed samples. One call may return less than the buffer
        // holds, hence the loop; 0 at the end of the file or a negative error stops it.
        for (long n; (n = ov_read(&vf, buffer.data(), int(buffer.size()), 0, 2, 1, &section)) > 0;) bytes += n;
        ov_clear(&vf);
        benchmark::DoNotOptimize(bytes);
    }
}

// Chunks of the size the WAV reader decodes.
void adpcm_ours(benchmark::State& state) {
    const pcm_format output = [] {
        pcm_format f{};
        // 16-bit stereo: 2 channels * 2 bytes = 4 bytes per sample frame.
        f.tag = 1, f.channels = channels, f.rate = rate, f.block_align = 4, f.bits = 16;
        return f;
    }();
    // Rounded down to whole blocks, since an ADPCM block carries its own starting state and can't
    // be decoded from the middle. A size of 10,000, for example, would become 10,000 - 1,808 =
    // 8,192.
    const uint32_t chunk = uint32_t(wav_adpcm_chunk_bytes - wav_adpcm_chunk_bytes % adpcm_block);
    // A compressed byte holds two 4-bit samples, which become two 16-bit ones, so 4 bytes out per
    // byte in is enough; block headers expand to less.
    std::vector<uint8_t> out(4 * chunk);
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (std::size_t at = 0; at < adpcm_blocks.size(); at += chunk) {
            // The last chunk may be shorter than the others.
            uint32_t n = uint32_t(std::min<std::size_t>(chunk, adpcm_blocks.size() - at));
            bytes += adpcm_decode(adpcm_source, adpcm_blocks.data() + at, n, output, out.data());
        }
        benchmark::DoNotOptimize(bytes);
    }
}

void adpcm_libavcodec(benchmark::State& state) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_MS);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    // Bare blocks come without a container to describe them, so channels, rate and block size have
    // to be set before the decoder is opened.
    av_channel_layout_default(&ctx->ch_layout, channels);
    ctx->sample_rate = rate;
    ctx->block_align = adpcm_block;
    if (avcodec_open2(ctx, codec, nullptr) < 0) state.SkipWithError("libavcodec");
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // The decoder, packet and frame are reused across iterations, which keeps their setup out of
    // the time.
    for (auto _ : state) {
        std::size_t samples = 0;
        for (std::size_t at = 0; at < adpcm_blocks.size(); at += adpcm_block) {
            packet->data = adpcm_blocks.data() + at;
            // Each packet is one full block, which relies on adpcm_blocks being a whole number of
            // blocks long.
            packet->size = int(adpcm_block);
            if (avcodec_send_packet(ctx, packet) < 0) state.SkipWithError("send");
            while (avcodec_receive_frame(ctx, frame) == 0) samples += std::size_t(frame->nb_samples);
        }
        // Counts samples per channel where adpcm_ours sums what adpcm_decode returns; the totals
        // just keep the work from being optimised away and aren't compared.
        benchmark::DoNotOptimize(samples);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
}

}  // namespace

int main(int argc, char** argv) {
    headless_install();
    // Has to come before the run: the benchmarks read the files, blocks and source set it makes.
    make_files();
    // Our side goes first, the library's second.
    add_library_pair("ogg", ogg_ours, ogg_vorbisfile);
    add_library_pair("adpcm", adpcm_ours, adpcm_libavcodec);
    benchmark::Initialize(&argc, argv);
    library_ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios(3);
    benchmark::Shutdown();
    // Comes after the run because the Ogg benchmarks open the file again in every iteration.
    std::filesystem::remove_all(folder);
    return 0;
}

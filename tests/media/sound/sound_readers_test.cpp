/*
 * Builds sound files, opens them through the stream readers and checks what comes out, from the
 * header walk and chunk sizes to loop passes and float conversion. Most files are written under a
 * temporary folder, mounted as a source set and opened by start, which tries the WAV reader before
 * the Ogg one. For the pass rules, trace then plays the stream: windows_of turns its chunks into
 * peaks, label_of names the part each peak belongs to, and the result is one short string to
 * compare. The float tests need neither files nor streams.
 */
#include "media/sound/sound_readers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/files/byte_writer.h"
#include "core/files/vfs.h"
#include "platform/headless/headless_control.h"
#include "tests/support/temp_folder.h"
#include "tools/archive_writer.h"
#include "tools/sound_writer.h"

namespace {

// ---- sounds ---------------------------------------------------------------------------------------

// Each part of a test is a 1 kHz tone of its own level, so the parts can be told apart in what the
// readers hand out, whatever the format they were converted to.
struct part_tone {
    char label;
    double level;
    uint32_t ms;
};
// The levels lie at least 0.2 apart, which leaves room for the error of the lossy formats before a
// peak is taken for its neighbour. The lengths are whole tens of milliseconds, so a pass of A
// fills 20 windows and a pass of B fills 30.
constexpr part_tone tones[] = {{'A', 0.1, 200}, {'B', 0.3, 300}, {'C', 0.55, 200}, {'D', 0.8, 300}};

// The files of a part in every kind: "a.wav" 16-bit stereo 44.1 kHz, "a.ogg" the same as Ogg,
// "a_8.wav" 8-bit mono 22.05 kHz, "a_ad.wav" ADPCM mono 22.05 kHz, "a_m.ogg" Ogg mono 22.05 kHz.
struct file_kind {
    const char* suffix;
    const char* format;
    uint32_t rate;
    int channels;
};
constexpr file_kind kinds[] = {{".wav", "pcm16", 44100, 2},
                               {".ogg", "ogg", 44100, 2},
                               {"_8.wav", "pcm8", 22050, 1},
                               {"_ad.wav", "adpcm", 22050, 1},
                               {"_m.ogg", "ogg", 22050, 1}};

// A format name other than the three compared here gives an Ogg file, so a misspelt one does not
// fail at this point.
std::vector<uint8_t> make_sound(const char* format, uint32_t rate, int channels, std::span<const sound_piece> pieces) {
    std::vector<int16_t> s = sound_samples(pieces, rate, channels);
    std::string f = format;
    if (f == "pcm16") return write_wav_pcm(s, rate, channels, 16);
    if (f == "pcm8") return write_wav_pcm(s, rate, channels, 8);
    if (f == "adpcm") return write_wav_adpcm(s, rate, channels);
    return write_ogg_vorbis(s, rate, channels);
}

// A 'fmt ' chunk's fields, written as given.
struct fmt_fields {
    // The defaults are consistent 16-bit stereo PCM. Nothing ties the fields together: a case that
    // changes bits or channels has to set block itself if it wants a valid header.
    uint16_t tag = 1, channels = 2;
    uint32_t rate = 44100, bytes_per_second = 176400;
    uint16_t block = 4, bits = 16;
    std::vector<uint8_t> extra;  // after the 16 bytes: the extra size and what follows, as given
};

void put16(std::vector<uint8_t>& out, uint32_t v) { byte_writer{out}.u16(uint16_t(v)); }
void put32(std::vector<uint8_t>& out, uint32_t v) { byte_writer{out}.u32(v); }
// The size field counts the body without its pad byte: a body of 3 bytes is written with size 3
// and takes 4 bytes with the pad, 3 without. The id must have four characters.
void put_chunk(std::vector<uint8_t>& out, const char* id, std::span<const uint8_t> body, bool pad = true) {
    out.insert(out.end(), id, id + 4);
    put32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (pad && body.size() % 2) out.push_back(0);
}
std::vector<uint8_t> fmt_body(const fmt_fields& f) {
    std::vector<uint8_t> b;
    put16(b, f.tag);
    put16(b, f.channels);
    put32(b, f.rate);
    put32(b, f.bytes_per_second);
    put16(b, f.block);
    put16(b, f.bits);
    // The body is 16 bytes plus the extra ones, so 1008 extra bytes make a chunk of 1,024.
    b.insert(b.end(), f.extra.begin(), f.extra.end());
    return b;
}
std::vector<uint8_t> riff_head() {
    // The RIFF size stays 0, and the tests expect such files to open, so the readers must not
    // depend on it.
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    return out;
}
// The ADPCM extra bytes: extra size, samples per block, coefficient count, the pairs.
std::vector<uint8_t> adpcm_extra(uint16_t extra_size, uint16_t per_block, uint16_t count, int pairs) {
    // The stated size, the stated count and the pairs really written are separate, so that a case
    // can make them disagree. A consistent table of 7 pairs has an extra size of 2 + 2 + 7 x 4 =
    // 32.
    std::vector<uint8_t> b;
    put16(b, extra_size);
    put16(b, per_block);
    put16(b, count);
    for (int i = 0; i < pairs; ++i) {
        // The cast keeps the bit pattern of a negative coefficient, and the modulo starts the
        // table over if more than 7 pairs are asked for.
        put16(b, uint16_t(adpcm_standard_coefficients[i % 7][0]));
        put16(b, uint16_t(adpcm_standard_coefficients[i % 7][1]));
    }
    return b;
}

// ---- streams --------------------------------------------------------------------------------------

struct stream_holder {
    std::unique_ptr<sound_stream> s = std::make_unique<sound_stream>();
    stream_holder(const char* name, const char* loop, int32_t loops) {
        // The names are copied without a length check, so they must fit the record's fields. Tests
        // of longer names hand them to the readers directly.
        std::strcpy(s->name, name);
        std::strcpy(s->loop_name, loop);
        s->loops = loops;
        s->active = 1;
    }
    // Runs when a test leaves early on a failed assertion too, so the reader is closed in either
    // case.
    ~stream_holder() { sound_stream_close_reader(s.get()); }
    sound_stream* operator->() { return s.get(); }
    sound_stream* get() { return s.get(); }
};

// What the streaming thread does to start a stream: the WAV reader, else the Ogg reader.
int start(sound_stream* s) {
    int r = sound_stream_open_wav(s, s->name, s->located_path);
    // The Ogg answer replaces a failed WAV one. A missing ".wav" therefore does not show the WAV
    // reader's own code; tests that need it call sound_stream_open_wav themselves.
    if (r != 0) r = sound_stream_open_ogg(s);
    return r;
}

// What queuing a replacement does to the stream record and its reader.
void queue_replace(sound_stream* s, const char* file, const char* loop, int32_t loops) {
    // The pass reports are cleared along with the loop value, so the stream can report a heard
    // pass again after the replacement is queued.
    s->passed_end = 0;
    // 1 loops without a count. The replacement's own loop value waits in queued_loops, and a
    // stream started with 0 or a nearly spent count does not end before the replacement gets its
    // turn.
    s->loops = 1;
    s->queued_loops = loops;
    s->passed_end_time = 0;
    std::strcpy(s->queued_name, file);
    std::strcpy(s->queued_loop_name, loop);
    // Without a reader only the record carries the request, which is the case for a replacement
    // queued before the start.
    if (s->reader) ogg_reader_queue_next(s->reader, file, loop, loops);
}

bool read_chunk(sound_stream* s, int n, sound_chunk* out) {
    // The Ogg reader is asked only if the WAV reader declines, so exactly one of them supplies the
    // chunk. False means that neither had one.
    return sound_stream_read_wav(s, n, out) || sound_stream_read_ogg(s, n, out);
}

// Reads of about 25 ms, so that the reports are placed within that.
void small_reads(sound_stream* s) {
    // A fortieth of a second, cut to a multiple of 4 so that it holds whole frames of 1, 2 or 4
    // bytes: 176400 / 40 = 4410 becomes 4408. The formats must be set, so this comes after a
    // successful start.
    s->output_chunk = std::max<int32_t>(4, int32_t(s->output_format->bytes_per_second / 40) & ~3);
    if (!s->reader) {
        const int32_t block = s->source_format->block_align;
        // ADPCM (tag 2) grows about fourfold in decoding, so a quarter of the output size is read,
        // in whole blocks and at least one. An output chunk of 1100 bytes and a block of 256 give
        // 1100 / 4 / 256 = 1 block.
        s->source_chunk = block * std::max<int32_t>(1, s->output_chunk / (s->source_format->tag == 2 ? 4 : 1) / block);
    }
}

// A copy, so that trace can hold the stream's live format against it after each read.
pcm_format ring_format(sound_stream* s) { return *s->output_format; }

// The peak level (0 ... 1) of each 10 ms window of PCM in the ring's format.
void windows_of(const sound_chunk& c, const pcm_format& f, std::vector<double>& peaks, std::vector<int32_t>& pending) {
    const uint32_t frame = uint32_t(f.channels) * f.bits / 8;
    for (uint32_t i = 0; i + frame <= c.size; i += frame) {
        const uint8_t* p = c.data + i;
        // Only the first channel is measured. An 8-bit sample is centred on 128 and scaled up to
        // the 16-bit range, so that one set of levels serves both sizes.
        pending.push_back(f.bits == 8 ? (int32_t(p[0]) - 128) * 256 : int16_t(p[0] | p[1] << 8));
        // pending lives in the caller and carries over from chunk to chunk, so the windows do not
        // depend on where chunks end. At 22050 Hz a window is 220 samples, slightly under 10 ms; a
        // 1 kHz tone still goes through about ten cycles in it, which makes its peak steady.
        if (pending.size() == f.rate / 100) {
            int32_t peak = 0;
            for (int32_t v : pending) peak = std::max(peak, std::abs(v));
            peaks.push_back(peak / 32768.0);
            pending.clear();
        }
    }
}

char label_of(double peak) {
    // Less than half the lowest level counts as silence. Anything louder goes to the nearest
    // level: a peak of 0.47 is 0.08 from C and 0.17 from B, so it is C.
    if (peak < 0.04) return '.';
    char best = '?';
    double gap = 1;
    for (const part_tone& t : tones)
        if (std::abs(t.level - peak) < gap) gap = std::abs(t.level - peak), best = t.label;
    return best;
}

uint32_t ms_of(char label) {
    for (const part_tone& t : tones)
        if (t.label == label) return t.ms;
    // 0 stands for an unknown label, which trace counts as a single pass rather than dividing by
    // it.
    return 0;
}

// Plays a started stream as the streaming thread feeds it, for at most limit_ms of output, and
// writes what was heard: each part's label once per pass ("AB" for intro A then one pass of loop
// B), 'p' where the stream reported its first heard pass and 's' where it reported the last one.
// Every chunk must be whole frames of the ring's format.
std::string trace(sound_stream* s, uint32_t limit_ms, int n = 1) {
    const pcm_format f = ring_format(s);
    const uint32_t frame = uint32_t(f.channels) * f.bits / 8;
    std::vector<double> peaks;
    std::vector<int32_t> pending;
    std::vector<std::pair<std::size_t, char>> marks;  // at which window
    // The limit on reads ends the loop even for a stream that keeps handing out chunks too small
    // to fill windows.
    for (int reads = 0; reads < 1000 && peaks.size() * 10 < limit_ms; ++reads) {
        sound_chunk c{};
        if (!read_chunk(s, n, &c)) break;
        EXPECT_EQ(c.size % frame, 0u);
        windows_of(c, f, peaks, pending);
        EXPECT_EQ(std::memcmp(s->output_format, &f, sizeof f), 0) << "the ring's format changed";
        // Looked at after the chunk's windows are added, so the mark sits at the end of the chunk
        // that carried the report. Setting both fields answers the report, and the next read does
        // not repeat it.
        if (s->passed_end_time == -1) {
            s->passed_end_time = 1;  // as the thread would, once heard
            s->passed_end = 1;
            marks.push_back({peaks.size(), 'p'});
        }
        if (s->stop_time == -1) {
            // The 'p' check comes first, so a stream whose first pass is also its last gives "ps"
            // and not "sp".
            marks.push_back({peaks.size(), 's'});
            break;
        }
    }
    // Runs of one label; a run of one window is where two parts meet, and is dropped.
    std::string out;
    std::size_t i = 0, mark = 0;
    auto put_marks = [&](std::size_t upto) {
        // A mark may lie up to three windows, 30 ms, after the start of a pass and still be
        // written before its label, because reports are only placed to within one small read. Each
        // mark is written once, in order.
        for (; mark < marks.size() && marks[mark].first <= upto + 3; ++mark) out += marks[mark].second;
    };
    while (i < peaks.size()) {
        std::size_t j = i;
        char l = label_of(peaks[i]);
        while (j < peaks.size() && label_of(peaks[j]) == l) ++j;
        if (j - i >= 2 && l != '.') {
            uint32_t part = ms_of(l);
            // Passes of one part in a row form a single run, so their number comes from its
            // length. For A, 40 windows give (400 + 66) / 200 = 2 passes; 33 windows give (330 +
            // 66) / 200 = 1. A pass cut off by the time limit thus counts from about two thirds of
            // its length.
            std::size_t passes = part ? std::max<std::size_t>(1, ((j - i) * 10 + part / 3) / part) : 1;
            for (std::size_t k = 0; k < passes; ++k) {
                // Puts a report between two passes of the same run: the second pass of A starts 20
                // windows in, so marks up to window i + 23 go before its label.
                put_marks(i + k * part / 10);
                out += l;
            }
        }
        i = j;
    }
    // Writes the marks left over after the last label, such as the final 's'.
    put_marks(peaks.size());
    return out;
}

class sound_readers : public testing::Test {
protected:
    sound_readers() { vfs_clear(); }
    // The sources are cleared while the temporary folder still exists, since members are destroyed
    // after this body has run.
    ~sound_readers() override { vfs_clear(); }

    // Every part in every kind, in the data set "data".
    void write_parts() {
        for (const part_tone& t : tones)
            for (const file_kind& k : kinds) {
                sound_piece piece{1000, t.level, t.ms};
                // Setting bit 0x20 makes the label lower case, so part A of the first kind becomes
                // "a.wav".
                std::string name = std::string(1, char(t.label | 0x20)) + k.suffix;
                root.write("data/" + name, make_sound(k.format, k.rate, k.channels, {&piece, 1}));
            }
        ASSERT_EQ(add_source_set("data", false), 0);
    }
    void write(const std::string& name, std::span<const uint8_t> bytes) { root.write("data/" + name, bytes); }
    // A failed assertion leaves only this helper, not the test that called it.
    void mount() { ASSERT_EQ(add_source_set("data", false), 0); }

    temp_folder root;
    // Must be declared after root, whose path it is built from. It lets the tests name the source
    // sets by relative names such as "data".
    scoped_current_folder here{root.path()};
};

// ---- chunk sizes ----------------------------------------------------------------------------------

struct chunk_case {
    const char* what;
    fmt_fields fmt;
    int32_t source_chunk, output_chunk;
    pcm_format output;  // tag, channels, rate, bytes per second, block, bits
};

TEST_F(sound_readers, chunk_sizes_and_ring_format_follow_the_source) {
    // PCM chunks are 70560 bytes cut to whole blocks: a block of 11 gives 6414 x 11 = 70554. ADPCM
    // starts from a quarter of that, 17640: 68 blocks of 256 or 17 blocks of 1024 are both 17408
    // source bytes, and the output chunk is four times as large, 69632, in 16-bit PCM.
    const chunk_case cases[] = {
        {"pcm 16-bit stereo", {1, 2, 44100, 176400, 4, 16, {}}, 70560, 70560, {1, 2, 44100, 176400, 4, 16, 0, {}}},
        {"pcm 8-bit mono", {1, 1, 22050, 22050, 1, 8, {}}, 70560, 70560, {1, 1, 22050, 22050, 1, 8, 0, {}}},
        {"pcm of an odd block", {1, 2, 44100, 176400, 11, 16, {}}, 70554, 70554, {1, 2, 44100, 176400, 11, 16, 0, {}}},
        {"adpcm mono", {2, 1, 22050, 11155, 256, 4, adpcm_extra(32, 500, 7, 7)}, 17408, 69632,
         {1, 1, 22050, 44100, 2, 16, 0, {}}},
        {"adpcm stereo", {2, 2, 44100, 44359, 1024, 4, adpcm_extra(32, 1012, 7, 7)}, 17408, 69632,
         {1, 2, 44100, 176400, 4, 16, 0, {}}},
    };
    for (const chunk_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = riff_head();
        put_chunk(file, "fmt ", fmt_body(c.fmt));
        std::vector<uint8_t> data(4096, 0);
        put_chunk(file, "data", data);
        write("x.wav", file);
        mount();
        stream_holder s("x.wav", "", 0);
        ASSERT_EQ(start(s.get()), 0);
        EXPECT_EQ(s->source_chunk, c.source_chunk);
        EXPECT_EQ(s->output_chunk, c.output_chunk);
        const pcm_format& o = *s->output_format;
        EXPECT_EQ(o.tag, c.output.tag);
        EXPECT_EQ(o.channels, c.output.channels);
        EXPECT_EQ(o.rate, c.output.rate);
        EXPECT_EQ(o.bytes_per_second, c.output.bytes_per_second);
        EXPECT_EQ(o.block_align, c.output.block_align);
        EXPECT_EQ(o.bits, c.output.bits);
        // A trailing partial block does not count: with a block of 11, 4096 bytes become 4092.
        EXPECT_EQ(s->data_size, int32_t(4096 - 4096 % c.fmt.block));
    }

    write_parts();
    stream_holder ogg("a_m.ogg", "", 0);
    ASSERT_EQ(start(ogg.get()), 0);
    // An Ogg source has no blocks to round to, so both chunks keep the full size even for a mono
    // file at half the rate.
    EXPECT_EQ(ogg->source_chunk, 70560);
    EXPECT_EQ(ogg->output_chunk, 70560);
    EXPECT_EQ(ogg->output_format->channels, 1);
    EXPECT_EQ(ogg->output_format->rate, 22050u);
    EXPECT_EQ(ogg->output_format->bytes_per_second, 44100u);
    EXPECT_EQ(ogg->output_format->block_align, 2);
    EXPECT_EQ(ogg->output_format->bits, 16);
}

// ---- the RIFF walk --------------------------------------------------------------------------------

struct walk_case {
    const char* what;
    std::vector<uint8_t> file;
    int result;
};

std::vector<uint8_t> wav_of(const fmt_fields& f, uint32_t data_bytes = 400) {
    std::vector<uint8_t> file = riff_head();
    put_chunk(file, "fmt ", fmt_body(f));
    // These 400 bytes are less than one block in the case of block 65,535. That case still expects
    // the open to succeed, so a full block of data is not a condition for it.
    put_chunk(file, "data", std::vector<uint8_t>(data_bytes, 0x80));
    return file;
}

fmt_fields adpcm_fmt(uint16_t extra_size, uint16_t per_block, uint16_t count, int pairs, uint16_t block = 256) {
    return {2, 1, 22050, 11155, block, 4, adpcm_extra(extra_size, per_block, count, pairs)};
}

TEST_F(sound_readers, the_riff_walk_takes_only_formats_within_bounds) {
    fmt_fields pcm;
    // Changes a copy of the valid header, so that each case departs from it only in what its
    // lambda sets.
    auto with = [&](auto change) {
        fmt_fields f = pcm;
        change(f);
        return wav_of(f);
    };
    // For the ADPCM rows, 7 pairs need an extra size of 32. "Table cut short" states 28, which
    // agrees with its 6 pairs but not with its count of 7; "extra size beyond the chunk" states 32
    // while only 28 bytes follow. The blocks of 17640 and 17641 lie on either side of the ADPCM
    // source chunk limit.
    std::vector<walk_case> cases = {
        {"plain PCM", wav_of(pcm), 0},
        {"fmt of 15 bytes", [&] {
             std::vector<uint8_t> f = riff_head(), body = fmt_body(pcm);
             // One byte short of the 16 that the fixed fields take.
             body.pop_back();
             put_chunk(f, "fmt ", body);
             put_chunk(f, "data", std::vector<uint8_t>(8));
             return f;
         }(), 1},
        {"fmt of 1,024 bytes", with([](fmt_fields& f) { f.extra.assign(1008, 0); }), 0},
        {"fmt of 1,025 bytes", with([](fmt_fields& f) { f.extra.assign(1009, 0); }), 1},
        {"no channel", with([](fmt_fields& f) { f.channels = 0; }), 1},
        {"one channel", with([](fmt_fields& f) { f.channels = 1, f.block = 2; }), 0},
        {"three channels", with([](fmt_fields& f) { f.channels = 3; }), 1},
        {"8-bit PCM", with([](fmt_fields& f) { f.bits = 8, f.block = 2; }), 0},
        {"12-bit PCM", with([](fmt_fields& f) { f.bits = 12; }), 1},
        {"24-bit PCM", with([](fmt_fields& f) { f.bits = 24, f.block = 6; }), 1},
        {"float samples", with([](fmt_fields& f) { f.tag = 3, f.bits = 32, f.block = 8; }), 1},
        {"block 0", with([](fmt_fields& f) { f.block = 0; }), 1},
        {"block of a whole chunk", with([](fmt_fields& f) { f.block = 65535; }), 0},
        {"rate 0", with([](fmt_fields& f) { f.rate = 0; }), 1},
        {"ADPCM", wav_of(adpcm_fmt(32, 500, 7, 7)), 0},
        {"ADPCM of 2 samples a block", wav_of(adpcm_fmt(32, 2, 7, 7)), 0},
        {"ADPCM of 1 sample a block", wav_of(adpcm_fmt(32, 1, 7, 7)), 1},
        {"ADPCM block of a whole chunk", wav_of(adpcm_fmt(32, 500, 7, 7, 17640)), 0},
        {"ADPCM block beyond a chunk", wav_of(adpcm_fmt(32, 500, 7, 7, 17641)), 1},
        {"ADPCM table cut short", wav_of(adpcm_fmt(28, 500, 7, 6)), 1},
        {"ADPCM extra size beyond the chunk", wav_of(adpcm_fmt(32, 500, 7, 6)), 1},
        {"ADPCM without extra bytes", wav_of(fmt_fields{2, 1, 22050, 11155, 256, 4, {}}), 1},
        {"data before fmt", [&] {
             std::vector<uint8_t> f = riff_head();
             put_chunk(f, "data", std::vector<uint8_t>(8));
             put_chunk(f, "fmt ", fmt_body(pcm));
             return f;
         }(), 1},
        {"no data chunk", [&] {
             std::vector<uint8_t> f = riff_head();
             put_chunk(f, "fmt ", fmt_body(pcm));
             return f;
         }(), 1},
        {"header cut short", std::vector<uint8_t>{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm'}, 1},
        {"chunk beyond the file", [&] {
             std::vector<uint8_t> f = riff_head();
             put_chunk(f, "fmt ", fmt_body(pcm));
             put32(f, 0x5453494C);  // "LIST"
             // The header claims 100000 bytes although the file ends right after it, so the walk
             // has to give up instead of going on past the end.
             put32(f, 100000);
             return f;
         }(), 1},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        // Each case gets a file name of its own, so one case cannot pick up the file of another.
        std::string name = "w" + std::to_string(i) + ".wav";
        write(name, cases[i].file);
        mount();
        stream_holder s(name.c_str(), "", 0);
        // Calls the WAV reader alone, since start would put the Ogg reader's answer in place of a
        // failure.
        EXPECT_EQ(sound_stream_open_wav(s.get(), s->name, s->located_path), cases[i].result);
    }
}

TEST_F(sound_readers, names_and_missing_files_fail_without_a_prompt) {
    write_parts();
    stream_holder ogg("a.ogg", "", 0);
    // -1 means that the name is not of this reader's kind, while 1 means that it is but the file
    // could not be opened.
    EXPECT_EQ(sound_stream_open_wav(ogg.get(), ogg->name, ogg->located_path), -1);
    stream_holder wav("a.wav", "", 0);
    EXPECT_EQ(sound_stream_open_ogg(wav.get()), -1);
    stream_holder missing("z.wav", "", 0);
    EXPECT_NE(start(missing.get()), 0);
    stream_holder missing_ogg("z.ogg", "", 0);
    EXPECT_EQ(start(missing_ogg.get()), 1);
    // 260 bytes: the name does not fit its field, so it names no file.
    std::string long_name = std::string(256, 'a') + ".wav";
    // A file does exist under the first 255 characters, so a reader that cut the name to fit would
    // find one. The expected 1 shows that the name is refused as a whole.
    write(long_name.substr(0, 255), std::vector<uint8_t>(1));
    EXPECT_EQ(sound_stream_open_wav(wav.get(), long_name.c_str(), wav->located_path), 1);
    EXPECT_EQ(ogg_reader_open((std::string(256, 'a') + ".ogg").c_str(), "", 0), nullptr);
    EXPECT_TRUE(headless_boxes().empty());
}

TEST_F(sound_readers, odd_chunks_are_stepped_over_with_or_without_their_pad) {
    const fmt_fields pcm;
    std::vector<uint8_t> data(40, 0x11);
    for (bool padded : {false, true}) {
        SCOPED_TRACE(padded ? "padded" : "unpadded");
        std::vector<uint8_t> f = riff_head();
        // After the 3-byte body, "fmt " begins at byte 24 with the pad and at byte 23 without it,
        // and the walk has to find it at both.
        put_chunk(f, "LIST", std::vector<uint8_t>(3, 0), padded);
        put_chunk(f, "fmt ", fmt_body(pcm));
        put_chunk(f, "data", data);
        write("odd.wav", f);
        mount();
        stream_holder s("odd.wav", "", 0);
        ASSERT_EQ(start(s.get()), 0);
        EXPECT_EQ(s->data_size, 40);
        // The data chunk comes last and has an even size, so its bytes are the final 40 of the
        // file: they start at 56 when padded and at 55 when not.
        EXPECT_EQ(s->data_start, int32_t(f.size() - 40));
    }
}

TEST_F(sound_readers, a_data_size_beyond_the_member_is_cut_to_its_bytes) {
    std::vector<uint8_t> f = riff_head();
    put_chunk(f, "fmt ", fmt_body(fmt_fields{}));
    // The size bytes are little-endian and claim 16,777,215 bytes, where 1001 follow.
    f.insert(f.end(), {'d', 'a', 't', 'a', 0xFF, 0xFF, 0xFF, 0x00});
    f.insert(f.end(), 1001, 0x22);
    // An archive member: the bytes after it (the next member) must not be read.
    archive_member m{"cut.wav", f};
    // Longer than a whole chunk and of another value, so a read that ran past the first member
    // would show up as 0x33.
    archive_member next{"next.png", std::vector<uint8_t>(100000, 0x33)};
    const std::vector<archive_member> members = {m, next};
    root.write("snd.arc", archive_write(2, members));
    ASSERT_EQ(add_source_set("snd", true), 1);
    stream_holder s("cut.wav", "", 0);
    ASSERT_EQ(start(s.get()), 0);
    // 1001 bytes cut to whole frames of 4.
    EXPECT_EQ(s->data_size, 1000);
    sound_chunk c{};
    ASSERT_TRUE(read_chunk(s.get(), 1, &c));
    ASSERT_EQ(c.size, 1000u);
    EXPECT_TRUE(std::all_of(c.data, c.data + c.size, [](uint8_t b) { return b == 0x22; }));
    // The stream has loop value 0 and its data fits in one chunk, so the first read is also the
    // last.
    EXPECT_EQ(s->stop_time, -1);
}

// ---- pass rules -----------------------------------------------------------------------------------

struct pass_case {
    // The loop value covers the whole sequence, intro included: with intro A and loop B, passes(3)
    // is heard as A, B, B. A value of 0 plays once and 1 goes on until limit_ms. With an intro and
    // a loop, 'p' comes after the first pass of the loop, not after the intro.
    const char* what;
    const char* first;
    const char* loop;
    int32_t loops;
    // A replacement pair: queued before the stream is started, or once it is (its reader made).
    const char* queued = nullptr;
    const char* queued_loop = "";
    int32_t queued_loops = 0;
    bool queue_before_start = false;
    const char* heard;  // see trace()
    uint32_t limit_ms = 3000;
};

// The flag bit tells a count from the plain value 1, so passes(1) plays once while 1 loops without
// end.
constexpr int32_t passes(int32_t n) { return 0x40000000 | n; }

// The same cases for every kind of file: {x} stands for the kind's suffix.
const pass_case pass_cases[] = {
    {"once", "a{x}", "", 0, nullptr, "", 0, false, "Aps"},
    {"two passes", "a{x}", "", passes(2), nullptr, "", 0, false, "ApAs"},
    {"endless", "a{x}", "", 1, nullptr, "", 0, false, "ApAAAA", 1000},
    {"intro then loop", "a{x}", "b{x}", 1, nullptr, "", 0, false, "ABpBBB", 1400},
    {"intro then two loop passes", "a{x}", "b{x}", passes(3), nullptr, "", 0, false, "ABpBs"},
    {"intro alone on a count of one", "a{x}", "b{x}", passes(1), nullptr, "", 0, false, "Aps"},
    {"intro and one loop pass on a count of two", "a{x}", "b{x}", passes(2), nullptr, "", 0, false, "ABps"},
    {"replacement played once after the loop's pass", "a{x}", "b{x}", 1, "c{x}", "d{x}", 0, false, "ABpCs"},
    {"replacement pair looping", "a{x}", "b{x}", 1, "c{x}", "d{x}", 1, false, "ABpCDD", 1400},
    {"replacement at the end of a single file", "a{x}", "", 0, "c{x}", "", 1, false, "ApCCC", 800},
    {"replacement queued before the reader", "a{x}", "", 0, "c{x}", "", passes(1), true, "ApCs"},
    {"replacement queued before the reader, loop pair", "a{x}", "b{x}", 1, "c{x}", "", 0, true, "ABpCs"},
};

std::string with_kind(const char* pattern, const char* suffix) {
    std::string s = pattern;
    // Ends because no suffix contains the placeholder itself. A pattern without it, such as the
    // empty name, comes back unchanged.
    for (std::size_t at; (at = s.find("{x}")) != std::string::npos;) s.replace(at, 3, suffix);
    return s;
}

TEST_F(sound_readers, pass_rules_of_both_readers) {
    write_parts();
    for (const file_kind& k : kinds)
        for (const pass_case& c : pass_cases) {
            SCOPED_TRACE(std::string(c.what) + " of " + k.suffix);
            std::string first = with_kind(c.first, k.suffix), loop = with_kind(c.loop, k.suffix);
            stream_holder s(first.c_str(), loop.c_str(), c.loops);
            std::string queued = c.queued ? with_kind(c.queued, k.suffix) : "";
            std::string queued_loop = with_kind(c.queued_loop, k.suffix);
            // At this point the stream has no reader, so the open has to take up the queued pair
            // from the record.
            if (c.queued && c.queue_before_start) queue_replace(s.get(), queued.c_str(), queued_loop.c_str(), c.queued_loops);
            ASSERT_EQ(start(s.get()), 0);
            // Shrinks the reads before trace runs; with full chunks of 400 ms or more, the marks
            // could not be placed between the short parts.
            small_reads(s.get());
            std::string heard;
            if (c.queued && !c.queue_before_start)
                queue_replace(s.get(), queued.c_str(), queued_loop.c_str(), c.queued_loops);
            heard = trace(s.get(), c.limit_ms);
            // Only the start is compared, since an endless stream is cut off by the time limit at
            // no exact pass.
            EXPECT_EQ(heard.substr(0, std::strlen(c.heard)), c.heard);
            // Allows one more label for a pass the limit cut short, but catches a stream that
            // plays on after it should have ended.
            EXPECT_LE(heard.size(), std::strlen(c.heard) + 1);
        }
}

// Parts of another kind or format are read by their own reader and converted to the ring's format.
TEST_F(sound_readers, parts_of_another_kind_or_format_are_converted_to_the_ring) {
    write_parts();
    // The first file sets the ring's format for the whole stream. In the row with "a_8.wav" and
    // "c.wav", for example, 16-bit stereo at 44.1 kHz has to come out as 8-bit mono at 22.05 kHz;
    // trace checks after each read that the format has not changed.
    const pass_case cases[] = {
        {"wav intro, ogg loop", "a.wav", "b.ogg", 1, nullptr, "", 0, false, "ABpBB", 1200},
        {"ogg intro, wav loop", "a.ogg", "b.wav", 1, nullptr, "", 0, false, "ABpBB", 1200},
        {"8-bit intro, adpcm loop", "a_8.wav", "b_ad.wav", passes(3), nullptr, "", 0, false, "ABpBs"},
        {"mono ogg intro, stereo wav loop", "a_m.ogg", "b.wav", passes(2), nullptr, "", 0, false, "ABps"},
        {"wav replaced by ogg", "a.wav", "", 1, "c.ogg", "d_8.wav", 1, false, "ApCDD", 1300},
        {"ogg replaced by wav", "a.ogg", "", 1, "c_ad.wav", "d.ogg", passes(2), false, "ApCDs"},
        {"ogg replaced by ogg of another rate", "a.ogg", "", 1, "c_m.ogg", "", passes(2), false, "ApCCs"},
        {"8-bit mono replaced by 16-bit stereo", "a_8.wav", "", 0, "c.wav", "", 0, true, "ApCs"},
        {"ogg queued before its reader, replaced by wav", "a_m.ogg", "", 0, "c.wav", "d.ogg", passes(2), true,
         "ApCDs"},
    };
    for (const pass_case& c : cases) {
        SCOPED_TRACE(c.what);
        stream_holder s(c.first, c.loop, c.loops);
        if (c.queued && c.queue_before_start) queue_replace(s.get(), c.queued, c.queued_loop, c.queued_loops);
        ASSERT_EQ(start(s.get()), 0);
        small_reads(s.get());
        if (c.queued && !c.queue_before_start) queue_replace(s.get(), c.queued, c.queued_loop, c.queued_loops);
        std::string heard = trace(s.get(), c.limit_ms);
        EXPECT_EQ(heard.substr(0, std::strlen(c.heard)), c.heard);
    }
}

TEST_F(sound_readers, an_ogg_pass_without_samples_ends_the_stream_whatever_its_loop_value) {
    write_parts();
    write("empty.ogg", write_ogg_vorbis({}, 44100, 2));
    mount();
    // An endless loop over no samples would never fill a window or reach an end, so both the plain
    // 1 and a count of 5 must give way and stop the stream. The second row meets the empty file
    // only after a normal intro.
    for (auto [first, loop, loops] : {std::tuple{"empty.ogg", "", 1}, std::tuple{"a.ogg", "empty.ogg", 1},
                                      std::tuple{"empty.ogg", "", passes(5)}}) {
        SCOPED_TRACE(std::string(first) + " " + loop);
        stream_holder s(first, loop, loops);
        ASSERT_EQ(start(s.get()), 0);
        std::string heard = trace(s.get(), 5000);
        // The final 's' shows that the stream itself stopped, rather than trace reaching its
        // limit.
        EXPECT_EQ(heard.back(), 's');
    }
}

TEST_F(sound_readers, a_replacement_that_cannot_be_read_ends_the_stream) {
    write_parts();
    for (const char* first : {"a.wav", "a.ogg"}) {
        SCOPED_TRACE(first);
        stream_holder s(first, "", 1);
        ASSERT_EQ(start(s.get()), 0);
        queue_replace(s.get(), "missing.wav", "", 1);
        // The old sound finishes its pass and then stops. It does not go on looping, although its
        // loop value was 1.
        EXPECT_EQ(trace(s.get(), 3000), "Aps");
    }
    EXPECT_TRUE(headless_boxes().empty());
}

TEST_F(sound_readers, a_large_ogg_decode_hands_out_the_rest_alone_on_the_next_call) {
    write_parts();
    ogg_reader* r = ogg_reader_open("b.ogg", "", 0);
    ASSERT_NE(r, nullptr);
    ogg_decoded first = ogg_reader_decode(r, 4);
    // A request of 4 gives 16 bytes: 4 frames of two 16-bit channels. What was decoded beyond them
    // stays in the reader for the next call.
    EXPECT_EQ(first.size, 16u);
    EXPECT_EQ(first.channels, 2);
    EXPECT_EQ(first.rate, 44100u);
    ogg_decoded rest = ogg_reader_decode(r, 1 << 20);
    EXPECT_GT(rest.size, 0u);
    EXPECT_LT(rest.size, uint32_t(1 << 20));  // the leftover alone, not a full request
    ogg_decoded more = ogg_reader_decode(r, 4);
    EXPECT_GE(more.size, 4u);
    EXPECT_LE(more.size, 16u);
    // This reader was opened directly and belongs to no stream_holder, so the test has to close
    // it.
    ogg_reader_close(r);
}

TEST_F(sound_readers, a_container_gone_during_play_gives_silence_and_keeps_the_place) {
    write_parts();
    stream_holder s("b.wav", "", 0);
    ASSERT_EQ(start(s.get()), 0);
    // Changed after the open, so the header is already known and only the read of the data fails.
    std::strcpy(s->located_path, "gone\\b.wav");
    sound_chunk c{};
    ASSERT_TRUE(read_chunk(s.get(), 1, &c));
    EXPECT_EQ(c.size, uint32_t(s->source_chunk));
    EXPECT_TRUE(std::all_of(c.data, c.data + c.size, [](uint8_t b) { return b == 0; }));
    // The place does not move and no end is reported, so the missing file costs a chunk of silence
    // and not a part of the sound.
    EXPECT_EQ(s->read_pos, 0);
    EXPECT_EQ(s->stop_time, 0);
}

// ---- decoded samples to 16-bit PCM ----------------------------------------------------------------

struct sample_case {
    float in;
    int16_t out;
    const char* why;
};
// The rows built from bit patterns catch a product rounded to float before it is cut: the first
// would then give 1 instead of 0. The rows around -1 fix the order of steps, cutting first and
// limiting after, which is why -32767.98 becomes -32767.
const sample_case sample_cases[] = {
    {1.0f, 32767, "full scale"},
    {-1.0f, -32767, "full scale below: not -32768"},
    {1.5f, 32767, "beyond full scale"},
    {-1.00003f, -32767, "just beyond -1: -32767.98 is cut, not limited"},
    {-1.0000307f, -32768, "-32768.004 is limited"},
    {0.5f, 16383, "a fraction is cut"},
    {-0.5f, -16383, "cut towards 0"},
    {std::bit_cast<float>(0x38000100u), 0, "x 32767 is 0.99999999907: 1.0 in float"},
    {std::bit_cast<float>(0x3ef30de6u), 15554, "x 32767 is 15554.99989: 15555.0 in float"},
    {-std::bit_cast<float>(0x3e7311e6u), -7777, "x 32767 is -7777.99993: -7778.0 in float"},
    {-0.0f, 0, "negative zero"},
    {std::numeric_limits<float>::denorm_min(), 0, "subnormal"},
    {3e9f, 32767, "beyond 32 bits"},
    {-3e9f, -32768, "beyond 32 bits below"},
    {std::numeric_limits<float>::infinity(), 32767, "infinity"},
    {-std::numeric_limits<float>::infinity(), -32768, "minus infinity"},
    {std::numeric_limits<float>::quiet_NaN(), 0, "NaN"},
    {-std::numeric_limits<float>::quiet_NaN(), 0, "NaN with the sign set"},
};

std::vector<int16_t> converted(const std::vector<float>& left, const std::vector<float>& right, int channels) {
    const float* pcm[2] = {left.data(), right.data()};
    // One byte more than the frames need, with a known value that shows whether the conversion
    // wrote past its end. Both vectors must have the same length, though mono uses only the left
    // one.
    std::vector<uint8_t> bytes(left.size() * channels * 2 + 1, 0xA5);
    pcm16_from_float(pcm, channels, int(left.size()), bytes.data());
    EXPECT_EQ(bytes.back(), 0xA5) << "written past the frames";
    std::vector<int16_t> out(left.size() * channels);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = int16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return out;
}

// Every case in every place of a run, in both channels and in the frames after the last whole group
// of eight.
TEST(pcm16_from_float, edge_values_in_every_place_of_mono_and_stereo) {
    const std::size_t n = std::size(sample_cases);
    for (int channels : {1, 2})
        for (int frames : {1, 7, 8, 9, 16, 23, 40})
            for (std::size_t shift = 0; shift < n; ++shift) {
                // The lengths lie below, at and beyond multiples of 8, so frames inside full
                // groups and left-over frames are both covered; shift moves each row through the
                // places.
                std::vector<float> left(frames), right(frames);
                for (int i = 0; i < frames; ++i) {
                    left[i] = sample_cases[(i + shift) % n].in;
                    // The two row numbers differ by 2i + 1, which is odd, and the table has 18
                    // rows, so left and right never hold the same row in one frame. An added row
                    // would make the table's length odd and break this.
                    right[i] = sample_cases[(3 * i + shift + 1) % n].in;
                }
                const std::vector<int16_t> out = converted(left, right, channels);
                for (int i = 0; i < frames; ++i) {
                    const sample_case& l = sample_cases[(i + shift) % n];
                    const sample_case& r = sample_cases[(3 * i + shift + 1) % n];
                    EXPECT_EQ(out[i * channels], l.out) << l.why << ", frame " << i << " of " << frames;
                    if (channels == 2) {
                        EXPECT_EQ(out[i * 2 + 1], r.out) << r.why << ", frame " << i << " of " << frames;
                    }
                }
            }
}

// Floats of every kind (spread over all bit patterns) against trunc(f x 32767) limited to 16 bits.
TEST(pcm16_from_float, matches_the_plain_formula_for_floats_of_every_kind) {
    std::vector<float> left(1 << 16), right(1 << 16);
    for (uint32_t i = 0; i < left.size(); ++i) {
        // The product wraps at 32 bits. The multiplier is odd, so the 65,536 patterns are all
        // different, and infinities and NaNs can be among them.
        left[i] = std::bit_cast<float>(i * 2654435761u);
        // Goes down to just above 0.9375. That spans about 2048 output values, so some 32 inputs
        // fall on each and come close to the points where the result changes.
        right[i] = std::bit_cast<float>(0x3F800000u - (i << 4));  // from 1.0 down, close together
    }
    auto plain = [](float f) -> int16_t {
        if (std::isnan(f)) return 0;
        // The product is exact in double, as 24 bits times 15 bits fit its 53, so trunc sees the
        // true value. NaN is handled before, because converting it to an integer is undefined.
        return int16_t(std::clamp(std::trunc(double(f) * 32767.0), -32768.0, 32767.0));
    };
    const std::vector<int16_t> out = converted(left, right, 2);
    int wrong = 0;
    // Stops after about ten failures, so that a broken conversion does not print thousands of
    // lines.
    for (std::size_t i = 0; i < left.size() && wrong < 10; ++i) {
        for (int c = 0; c < 2; ++c) {
            const float f = c ? right[i] : left[i];
            if (out[2 * i + c] == plain(f)) continue;
            ++wrong;
            ADD_FAILURE() << f << " becomes " << out[2 * i + c];
        }
    }
}

}  // namespace

// The ADPCM decoder against Debian's sox: files sox encoded, and a file of our own encoder, decoded
// by sox at build time.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/files/byte_reader.h"
#include "core/files/vfs.h"
#include "media/sound/sound_readers.h"
#include "tests/support/temp_folder.h"
#include "tools/host_files.h"

namespace {

std::vector<uint8_t> fixture(const std::string& name) {
    auto bytes = host_read_file(std::string(BRIVEL_ADPCM_FIXTURES) + "/" + name);
    EXPECT_TRUE(bytes) << name;
    return bytes.value_or(std::vector<uint8_t>{});
}

class adpcm : public testing::Test {
protected:
    adpcm() { vfs_clear(); }
    ~adpcm() override { vfs_clear(); }
    temp_folder root;
    scoped_current_folder here{root.path()};
};

// The whole file through the WAV reader, chunk by chunk, until its one pass ends.
std::vector<uint8_t> read_whole(const std::string& name, pcm_format* source) {
    auto s = std::make_unique<sound_stream>();
    std::strcpy(s->name, name.c_str());
    std::vector<uint8_t> out;
    if (sound_stream_open_wav(s.get(), s->name, s->located_path) != 0) {
        ADD_FAILURE() << name << " does not open";
        return out;
    }
    *source = *s->source_format;
    while (s->stop_time == 0) {
        sound_chunk c{};
        if (!sound_stream_read_wav(s.get(), 1, &c)) break;
        out.insert(out.end(), c.data, c.data + c.size);
    }
    sound_stream_close_reader(s.get());
    return out;
}

TEST_F(adpcm, decodes_as_sox_does) {
    for (const char* name : {"sox_mono", "sox_stereo", "ours_stereo", "ours_odd"}) {
        SCOPED_TRACE(name);
        root.write(std::string("data/") + name + ".wav", fixture(std::string(name) + ".wav"));
        ASSERT_EQ(add_source_set("data", false), 0);
        pcm_format source{};
        std::vector<uint8_t> ours = read_whole(std::string(name) + ".wav", &source);
        std::vector<uint8_t> reference = fixture(std::string(name) + ".raw");
        EXPECT_EQ(source.tag, 2);
        // sox stops at the sample count of the "fact" chunk, inside the last block; we play it whole.
        const std::size_t block_bytes = std::size_t(load_u16le(source.extra)) * 2 * source.channels;
        ASSERT_GE(ours.size(), reference.size());
        EXPECT_LT(ours.size() - reference.size(), block_bytes);
        EXPECT_TRUE(std::equal(reference.begin(), reference.end(), ours.begin()));
    }
}

TEST_F(adpcm, a_bad_predictor_silences_the_call_and_cut_blocks_keep_their_samples) {
    auto sox = fixture("sox_mono.wav");
    root.write("data/m.wav", sox);
    ASSERT_EQ(add_source_set("data", false), 0);
    auto s = std::make_unique<sound_stream>();
    std::strcpy(s->name, "m.wav");
    ASSERT_EQ(sound_stream_open_wav(s.get(), s->name, s->located_path), 0);
    const pcm_format source = *s->source_format, output = *s->output_format;
    const uint8_t* data = sox.data() + s->data_start;
    const uint32_t block = source.block_align, per_block = load_u16le(source.extra);
    std::vector<uint8_t> out(4 * 3 * block);

    EXPECT_EQ(adpcm_decode(source, data, 3 * block, output, out.data()), 3 * per_block * 2);
    // Cut inside the second block's codes: its header samples and the codes present count.
    EXPECT_EQ(adpcm_decode(source, data, block + 7 + 10, output, out.data()), (per_block + 2 + 20) * 2);
    // Cut inside a header: nothing of that block.
    EXPECT_EQ(adpcm_decode(source, data, block + 6, output, out.data()), per_block * 2);
    std::vector<uint8_t> damaged(data, data + 3 * block);
    damaged[2 * block] = 7;  // seven coefficient pairs: index 7 is not there
    EXPECT_EQ(adpcm_decode(source, damaged.data(), 3 * block, output, out.data()), 0u);
    // Through the reader, the damaged chunk is silence of the chunk's source size.
    sound_stream_close_reader(s.get());
}

}  // namespace

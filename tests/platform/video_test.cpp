/*
 * Plays short movies through os_video and judges the result by sampled pixel colours, amounts of
 * sound and result codes. The caller drives everything by time: asking for the picture at a given
 * millisecond also brings the sound up to about that point, and os_video_take_audio then collects
 * it. A picture object owns the buffer that frames are converted into. The last two tests feed in
 * unsupported, cut and damaged files, some of which they write to the current folder.
 */
#include "platform/os_video.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

const std::string movies = BRIVEL_TEST_MOVIES;

std::string movie(const char* name) { return movies + "/" + name; }

// Blue, green, red of a pixel within tolerance of an 0xRRGGBB colour (the colour sources go through
// YUV and back).
bool near(const uint8_t* px, uint32_t rgb, int tolerance = 24) {
    // Pixels are stored blue first, so 0xFF0000 (red) gives the wanted bytes 0, 0, 255.
    int want[3] = {int(rgb & 255), int((rgb >> 8) & 255), int((rgb >> 16) & 255)};
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(px[i]) - want[i]) > tolerance) return false;
    // The fourth byte must be opaque. Buffers start zeroed, so a pixel that was never drawn fails
    // here even where black is wanted.
    return px[3] == 255;
}

// Rows are packed without padding, w * 4 bytes apart. In a 37 by 23 picture, pixel (36, 22) starts
// at (22 * 37 + 36) * 4 = 3400, the last four of 3404 bytes.
struct picture {
    int32_t w, h;
    std::vector<uint8_t> px;
    picture(int32_t width, int32_t height) : w(width), h(height), px(std::size_t(width) * height * 4, 0) {}
    os_video_result at(os_video* v, int64_t ms) { return os_video_frame(v, ms, px.data(), w * 4, w, h); }
    const uint8_t* pixel(int32_t x, int32_t y) const { return px.data() + (std::size_t(y) * w + x) * 4; }
};

// Lets video_ptr close the movie when a failed ASSERT leaves a test early.
struct video_closer {
    void operator()(os_video* v) const { os_video_close(v); }
};
using video_ptr = std::unique_ptr<os_video, video_closer>;

}  // namespace

TEST(video, each_container_opens_and_shows_its_colour) {
    struct row {
        const char* file;
        int32_t w, h;
        uint32_t colour;
    };
    const row rows[] = {
        {"red_blue.mpg", 160, 120, 0xFF0000},
        {"green.m2v.mpg", 320, 240, 0x008000},
        {"blue.wmv", 160, 120, 0x0000FF},
        {"yellow.avi", 160, 120, 0xFFFF00},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.file);
        video_ptr v(os_video_open(movie(r.file)));
        ASSERT_TRUE(v);
        os_video_info info = os_video_info_of(v.get());
        EXPECT_EQ(info.width, r.w);
        EXPECT_EQ(info.height, r.h);
        EXPECT_TRUE(info.has_audio);
        // Converted to a size of the caller's, not the file's.
        picture p(37, 23);
        ASSERT_EQ(p.at(v.get(), 200), os_video_result::picture);
        EXPECT_TRUE(near(p.pixel(0, 0), r.colour));
        // Opposite corners are sampled to show that the scaled picture fills the whole buffer.
        EXPECT_TRUE(near(p.pixel(36, 22), r.colour));
    }
}

// The movie is one second of red followed by one second of blue, so the colour tells which second
// a picture came from.
TEST(video, pictures_follow_the_time_asked_for_and_end_after_the_last) {
    video_ptr v(os_video_open(movie("red_blue.mpg")));
    ASSERT_TRUE(v);
    picture p(160, 120);
    EXPECT_EQ(p.at(v.get(), 0), os_video_result::picture);
    EXPECT_TRUE(near(p.pixel(80, 60), 0xFF0000));
    EXPECT_EQ(p.at(v.get(), 10), os_video_result::unchanged) << "the first picture lasts 40 ms";
    EXPECT_EQ(p.at(v.get(), 900), os_video_result::picture);
    EXPECT_TRUE(near(p.pixel(80, 60), 0xFF0000));
    EXPECT_EQ(p.at(v.get(), 1500), os_video_result::picture);
    EXPECT_TRUE(near(p.pixel(80, 60), 0x0000FF));
    // Still before the two-second end, so whether the picture is new does not matter, only that
    // the movie has not ended.
    EXPECT_NE(p.at(v.get(), 1990), os_video_result::ended);
    EXPECT_EQ(p.at(v.get(), 2100), os_video_result::ended);
    EXPECT_EQ(p.at(v.get(), 2200), os_video_result::ended);

    // The movie has already ended here; a seek must make it playable again, backwards as well as
    // forwards.
    ASSERT_TRUE(os_video_seek(v.get(), 200));
    EXPECT_EQ(p.at(v.get(), 200), os_video_result::picture);
    EXPECT_TRUE(near(p.pixel(80, 60), 0xFF0000)) << "back in the red second";
    ASSERT_TRUE(os_video_seek(v.get(), 1200));
    EXPECT_EQ(p.at(v.get(), 1200), os_video_result::picture);
    EXPECT_TRUE(near(p.pixel(80, 60), 0x0000FF));
}

TEST(video, the_tone_comes_out_resampled_in_step_with_the_pictures) {
    video_ptr v(os_video_open(movie("red_blue.mpg")));
    ASSERT_TRUE(v);
    picture p(16, 12);
    std::vector<int16_t> pcm;
    // The picture is not looked at: asking for it is what makes the sound up to 500 ms available.
    p.at(v.get(), 500);
    os_video_take_audio(v.get(), pcm);
    // Up to a little past 500 ms, not the whole file.
    EXPECT_GT(pcm.size() / 2, std::size_t(os_video_audio_rate / 2));
    EXPECT_LT(pcm.size() / 2, std::size_t(os_video_audio_rate * 3 / 2));
    for (int64_t t = 500; t <= 2500; t += 100) p.at(v.get(), t);
    // New sound is appended to what pcm already holds, so the total after this call covers the
    // whole movie, about two seconds.
    os_video_take_audio(v.get(), pcm);
    EXPECT_NEAR(double(pcm.size() / 2), 2.0 * os_video_audio_rate, 0.1 * os_video_audio_rate);
    // A 440 Hz tone: about 880 zero crossings a second on the left channel, and it is loud.
    int crossings = 0, peak = 0;
    // Samples alternate left and right, so steps of two stay on the left channel and 2 * rate
    // samples make one second. A 440 Hz wave changes sign twice a cycle, hence 880.
    for (std::size_t i = 2; i < 2 * os_video_audio_rate; i += 2) {
        if ((pcm[i - 2] < 0) != (pcm[i] < 0)) ++crossings;
        peak = std::max(peak, std::abs(int(pcm[i])));
    }
    EXPECT_NEAR(crossings, 880, 80);
    EXPECT_GT(peak, 2000) << "the tone is an eighth of full scale";
}

TEST(video, files_outside_the_formats_and_limits_are_refused) {
    std::filesystem::create_directories("x");
    std::ofstream("x/empty.mpg").close();
    {
        std::ifstream in(movie("red_blue.mpg"), std::ios::binary);
        std::vector<char> bytes(600);
        in.read(bytes.data(), std::streamsize(bytes.size()));
        std::ofstream("x/cut.mpg", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    const char* refused[] = {
        "picture.png",    // a picture format
        "list.ffconcat",  // a playlist that would open another file
        "wide.avi",       // wider than the limit
        "red.ts",         // a transport stream
        "ffv1.avi",       // a decoder outside the list
    };
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        EXPECT_EQ(os_video_open(movie(name)), nullptr);
    }
    EXPECT_EQ(os_video_open("x/empty.mpg"), nullptr);
    EXPECT_EQ(os_video_open("x/missing.mpg"), nullptr);
    EXPECT_EQ(os_video_open("x"), nullptr) << "a folder";
    // Cut short: it may open and show what it holds, then it ends.
    if (os_video* v = os_video_open("x/cut.mpg")) {
        picture p(8, 8);
        // This first jump past the end may still deliver a last picture, so its result is ignored;
        // the second must report the end.
        p.at(v, 5000);
        EXPECT_EQ(p.at(v, 5000), os_video_result::ended);
        os_video_close(v);
    }
}

TEST(video, damaged_files_end_without_harm) {
    std::ifstream in(movie("red_blue.mpg"), std::ios::binary);
    std::vector<char> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A fixed seed damages the same bytes on every run, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        std::vector<char> bytes = good;
        for (int i = 0; i < 200; ++i) bytes[random() % bytes.size()] = char(random());
        std::ofstream("damaged.mpg", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        os_video* v = os_video_open("damaged.mpg");
        // Refusing a damaged file is as good an outcome as playing it.
        if (!v) continue;
        picture p(64, 48);
        os_video_result last = os_video_result::unchanged;
        for (int64_t t = 0; t <= 3000 && last != os_video_result::ended; t += 40) last = p.at(v, t);
        // Damage may keep the movie from ending within the 3000 ms walked above, so a jump to a
        // minute settles it.
        p.at(v, 60000);
        EXPECT_EQ(p.at(v, 60000), os_video_result::ended);
        os_video_close(v);
    }
}

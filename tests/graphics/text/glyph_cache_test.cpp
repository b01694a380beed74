/*
 * Checks the glyph cache from its in-memory pool up to the files it is kept in. Some tests work on
 * a local glyph_cache, others on the shared engine cache: font_cache_select loads or starts the
 * cache of one font, drawing adds glyphs and makes it dirty, and font_cache_flush writes it where
 * that is allowed and empties it. The fixture gives its tests a game folder of their own, and
 * settings must be loaded before a font is selected. The file tests patch bytes at fixed offsets,
 * which have to change together with header_bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/config/settings.h"
#include "core/files/byte_reader.h"
#include "core/files/save_path.h"
#include "core/files/vfs.h"
#include "graphics/page/page.h"
#include "graphics/text/glyph_cache.h"
#include "graphics/text/text_render.h"
#include "platform/os_files.h"
#include "platform/os_font.h"
#include "tests/support/temp_folder.h"

namespace {

// The face takes 260 bytes, width and height 4 each, the advances 65536 and the offsets 4 * 65536,
// then come three 4-byte fields: 268 + 65536 + 262144 + 12 = 327960.
constexpr std::size_t header_bytes = 327960;

// The first byte goes into the low half and the second into the high half, so "あ", bytes 82 A0,
// gives 0xA082. A single-byte character is its own code. The text must not be empty, since s[1] is
// read first.
uint16_t code_of(const char* s) { return s[1] ? uint16_t(uint8_t(s[0]) | uint8_t(s[1]) << 8) : uint8_t(s[0]); }

// A game folder with its settings; the save folder is the game folder, and a data set "data" sits in it.
class glyph_cache_files : public testing::Test {
protected:
    void SetUp() override {
        here = std::make_unique<scoped_current_folder>(game.path());
        settings("");
    }
    // The cache, pages, settings and file sets are shared by the whole process, so they are
    // emptied here or the next test would start with them. The current folder is restored last,
    // while game still exists.
    void TearDown() override {
        glyph_cache_free(glyph_cache_engine());
        text_render_clear();
        page_free_all();
        env_clear();
        vfs_clear();
        set_save_base_folder("");
        here.reset();
    }
    // Can be called again within a test: it drops the old settings and file sets first. The files
    // are written before the folders are registered and brivel.env is loaded, and the placeholder
    // makes sure that the "data" folder exists.
    void settings(const std::string& text) {
        env_clear();
        vfs_clear();
        game.write("brivel.env", text);
        game.write("data/placeholder.txt", "x");
        vfs_set_base_folder(game.path());
        set_save_base_folder(game.path());
        env_load("brivel.env");
        add_source_set("data", false);
    }
    std::string saved(const std::string& name) { return "savedata/" + name; }
    bool saved_exists(const std::string& name) { return os_is_file(game.file(saved(name))); }
    // A cache of one face with one stored glyph of advance 3.
    static glyph_cache small_cache() {
        glyph_cache c;
        glyph_cache_reset(c, "ＭＳ ゴシック", 40, 8);  // size 2
        const uint8_t glyph[6] = {1, 2, 3, 4, 5, 6};
        // Three columns by two rows use all 6 bytes; the last argument is the distance between
        // source rows.
        EXPECT_TRUE(glyph_cache_store_rows(c, code_of("あ"), 3, glyph, 3));
        return c;
    }
    temp_folder game;
    std::unique_ptr<scoped_current_folder> here;
};

TEST(glyph_cache_names, keep_the_face_unless_it_could_leave_the_folder) {
    // Width and height are in quarter pixels, padded to three digits but not cut, so 1000 keeps
    // four. Separators, colons and control characters become "_", a pair of dots becomes a single
    // "_" and a lone dot stays: "..\..\x" turns into four underscores and "x".
    struct {
        const char* face;
        int32_t w4, h4;
        const char* name;
    } cases[] = {
        {"ＭＳ ゴシック", 40, 80, "fc_ＭＳ ゴシック_040x080.fcd"},
        {"@ＭＳ 明朝", 48, 96, "fc_@ＭＳ 明朝_048x096.fcd"},
        {"a\\b/c:d", 4, 4, "fc_a_b_c_d_004x004.fcd"},
        {"..\\..\\x", 4, 4, "fc_____x_004x004.fcd"},
        {"a.b", 4, 4, "fc_a.b_004x004.fcd"},
        {"tab\there\x7F", 4, 4, "fc_tab_here__004x004.fcd"},
        {"ソ表", 4, 4, "fc_ソ表_004x004.fcd"},  // trail bytes that look like "\" stay
        {"", 1000, 4, "fc__1000x004.fcd"},
    };
    for (const auto& c : cases) EXPECT_EQ(glyph_cache_file_name(c.face, c.w4, c.h4), c.name) << c.face;
}

TEST(glyph_cache_pool, grows_until_the_glyph_fits_and_keeps_advances_to_255) {
    glyph_cache c;
    glyph_cache_reset(c, "x", 4, 4 * 2100);  // a glyph of advance 255 needs more than one step
    std::vector<uint8_t> glyph(255 * 2100, 7);
    ASSERT_TRUE(glyph_cache_store_rows(c, 0x41, 255, glyph.data(), 255));
    // The bound is four times the glyph's own bytes plus 4, which is 2142004, although only 535504
    // bytes are used.
    EXPECT_GT(c.pool.size(), uint64_t(255) * 4 * 2100 + 4);
    EXPECT_EQ(c.pool.size() % glyph_pool_step, 0u);
    // The first glyph lies at 4 because the pool's first four bytes are reserved; that leaves
    // offset 0 free to mean that nothing is stored.
    EXPECT_EQ(c.offset[0x41], 4u);
    EXPECT_EQ(c.used, 4u + 255 * 2100);
    EXPECT_EQ(c.pool[c.used - 1], 7);
    EXPECT_TRUE(c.dirty);
    // Advances are kept in one byte, where 256 would wrap to 0. The buffer holds only 255 * 2100
    // bytes, so the refusal must also come before the copy.
    EXPECT_FALSE(glyph_cache_store_rows(c, 0x42, 256, glyph.data(), 256));  // drawn, not cached
    EXPECT_FALSE(glyph_cache_store_rows(c, 0x42, 0, glyph.data(), 0));
    EXPECT_FALSE(glyph_cache_holds(c, 0x42));
}

TEST(glyph_cache_pool, columns_keep_advance_rows_of_size_bytes) {
    glyph_cache c;
    glyph_cache_reset(c, "@x", 8, 8);  // size 2
    const uint8_t rows3[6] = {1, 2, 3, 4, 5, 6};  // three rows of two
    ASSERT_TRUE(glyph_cache_store_columns(c, 0x41, 3, rows3, 2));
    uint8_t out[3][4] = {};
    // The target rows are 4 bytes apart but only 2 are written in each, so out[0][2] keeps its 0.
    // out[2][1] is the sixth stored byte: 2 * 2 + 1 = 5, counted from 0.
    glyph_copy_columns(c, 0x41, &out[0][0], 4);
    EXPECT_EQ(out[0][0], 1);
    EXPECT_EQ(out[0][1], 2);
    EXPECT_EQ(out[2][1], 6);
    EXPECT_EQ(out[0][2], 0);
}

TEST_F(glyph_cache_files, a_file_is_the_header_then_the_used_pool) {
    glyph_cache c = small_cache();
    std::vector<uint8_t> bytes = glyph_cache_file_bytes(c);
    // The pool part of the file is the used bytes only: the 4 reserved ones and 3 * 2 for the
    // glyph.
    ASSERT_EQ(bytes.size(), header_bytes + 4 + 6);
    byte_reader r(bytes);
    EXPECT_EQ(r.text_field(260), "ＭＳ ゴシック");
    EXPECT_EQ(r.i32(), 40);
    EXPECT_EQ(r.i32(), 8);
    r.seek(268 + code_of("あ"));
    EXPECT_EQ(r.u8(), 3);
    r.seek(65804 + 4 * std::size_t(code_of("あ")));
    EXPECT_EQ(r.u32(), 4u);
    r.seek(327948);
    // This field holds the size of the pool in memory, one whole step, and not the 10 bytes that
    // follow the header.
    EXPECT_EQ(r.u32(), glyph_pool_step);
    EXPECT_EQ(r.u32(), 10u);
    EXPECT_EQ(r.u32(), 0u);  // the pool reference
    EXPECT_EQ(r.u32(), 0u);  // the pool's first 4 bytes
    EXPECT_EQ(r.u8(), 1);
    std::optional<glyph_cache> back = glyph_cache_file_read(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->face, c.face);
    EXPECT_EQ(back->advance, c.advance);
    EXPECT_EQ(back->offset, c.offset);
    EXPECT_EQ(back->used, 10u);
    // Reading adds a full step behind the used bytes, so new glyphs have room at once.
    EXPECT_EQ(back->pool.size(), 10u + glyph_pool_step);
    EXPECT_FALSE(back->dirty);
}

TEST_F(glyph_cache_files, a_damaged_file_is_refused_whole) {
    const std::vector<uint8_t> good = glyph_cache_file_bytes(small_cache());
    const std::size_t code = code_of("あ");
    auto put32 = [](std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) b[at + std::size_t(k)] = uint8_t(v >> (8 * k));
    };
    // The one glyph starts at 4 and fills 6 bytes, ending exactly at used = 10, so the smallest
    // change breaks it: offset 5 ends at 11, advance 4 ends at 4 + 4 * 2 = 12, and used = 11 asks
    // for a byte the file lacks. Byte 267 is the top byte of the height, where 0x80 sets the sign.
    // The code is passed in because the damage functions are plain pointers.
    struct {
        const char* what;
        void (*damage)(std::vector<uint8_t>&, std::size_t);
    } cases[] = {
        {"face without its NUL", [](std::vector<uint8_t>& b, std::size_t) { std::fill(b.begin(), b.begin() + 260, 'a'); }},
        {"width 0", [](std::vector<uint8_t>& b, std::size_t) { std::fill(b.begin() + 260, b.begin() + 264, 0); }},
        {"negative height", [](std::vector<uint8_t>& b, std::size_t) { b[267] = 0x80; }},
        {"used below 4", [](std::vector<uint8_t>& b, std::size_t) { b[327952] = 3; }},
        {"used past the bytes", [](std::vector<uint8_t>& b, std::size_t) { b[327952] = 11; }},
        {"offset 0", [](std::vector<uint8_t>& b, std::size_t c) { std::fill_n(b.begin() + 65804 + 4 * c, 4, 0); }},
        {"glyph past used", [](std::vector<uint8_t>& b, std::size_t c) { b[65804 + 4 * c] = 5; }},
        {"advance past used", [](std::vector<uint8_t>& b, std::size_t c) { b[268 + c] = 4; }},
        {"short header", [](std::vector<uint8_t>& b, std::size_t) { b.resize(327959); }},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bad = good;
        c.damage(bad, code);
        EXPECT_FALSE(glyph_cache_file_read(bad)) << c.what;
    }
    std::vector<uint8_t> huge = good;
    // In 32 bits 0xFFFFFFFF + 3 * 2 would come out as 5, which is below used and would pass, so
    // the sum has to be made in a wider type.
    put32(huge, 65804 + 4 * code, 0xFFFFFFFF);  // offset + advance x size wraps in 32 bits
    EXPECT_FALSE(glyph_cache_file_read(huge));
    // The untouched bytes are still accepted, so the refusals above come from the damage alone.
    EXPECT_TRUE(glyph_cache_file_read(good));
}

TEST_F(glyph_cache_files, selecting_reads_the_saved_file_and_flushing_writes_new_glyphs) {
    const std::string name = "fc_ＭＳ ゴシック_040x080.fcd";
    font_cache_select("ＭＳ ゴシック", 20, 10);
    glyph_cache& c = glyph_cache_engine();
    EXPECT_EQ(c.face, "ＭＳ ゴシック");
    EXPECT_EQ(c.used, 4u);
    font_cache_flush();  // nothing new: nothing written
    EXPECT_FALSE(saved_exists(name));

    // Selected again because a flush leaves the engine cache empty, even when it writes nothing.
    font_cache_select("ＭＳ ゴシック", 20, 10);
    text_style s = text_style_default;
    // Set by hand, since nothing else here fills it in; drawing puts glyphs into the cache only
    // for a style that matches the cache's font.
    s.glyph_cache_match = glyph_cache_matches(s);
    ASSERT_EQ(s.glyph_cache_match, 1);
    EXPECT_EQ(text_draw_string(&s, 0, "漢字", nullptr, true), 40);
    font_cache_select("ＭＳ 明朝", 20, 10);  // another font flushes the first
    ASSERT_TRUE(saved_exists(name));
    EXPECT_TRUE(glyph_cache_engine().face == "ＭＳ 明朝");
    std::optional<glyph_cache> written = glyph_cache_file_read(game.read(saved(name)));
    ASSERT_TRUE(written);
    EXPECT_TRUE(glyph_cache_holds(*written, code_of("漢")));
    // Two glyphs of 20 by 20 bytes after the reserved 4 make 804.
    EXPECT_EQ(written->used, 4u + 2 * 20 * 20);

    font_cache_select("ＭＳ ゴシック", 20, 10);
    EXPECT_TRUE(glyph_cache_holds(glyph_cache_engine(), code_of("字")));
    // The same font again touches no file: a file changed meanwhile is not read.
    game.write(saved(name), "damaged");
    font_cache_select("ＭＳ ゴシック", 20, 10);
    EXPECT_TRUE(glyph_cache_holds(glyph_cache_engine(), code_of("字")));
}

TEST_F(glyph_cache_files, a_file_of_another_font_or_a_damaged_one_starts_empty) {
    glyph_cache other = small_cache();
    other.face = "ＭＳ 明朝";
    // The name fits the font selected below but the face inside does not; the face in the file
    // decides.
    game.write(saved("fc_ＭＳ ゴシック_040x008.fcd"), glyph_cache_file_bytes(other));
    font_cache_select("ＭＳ ゴシック", 2, 10);
    EXPECT_FALSE(glyph_cache_holds(glyph_cache_engine(), code_of("あ")));
    EXPECT_EQ(glyph_cache_engine().face, "ＭＳ ゴシック");
    EXPECT_EQ(glyph_cache_engine().pool.size(), glyph_pool_step);
}

TEST_F(glyph_cache_files, a_shipped_file_is_used_and_never_written_back) {
    glyph_cache shipped = small_cache();
    game.write("data/fc_ＭＳ ゴシック_040x008.fcd", glyph_cache_file_bytes(shipped));
    // The data set is added anew now that the shipped file lies in its folder.
    settings("");
    font_cache_select("ＭＳ ゴシック", 2, 10);
    glyph_cache& c = glyph_cache_engine();
    ASSERT_TRUE(glyph_cache_holds(c, code_of("あ")));
    const uint8_t glyph[4] = {9, 9, 9, 9};
    // The new glyph makes the cache differ from the shipped file, so the missing save file is due
    // to where the cache came from and not to a lack of changes.
    ASSERT_TRUE(glyph_cache_store_rows(c, code_of("い"), 2, glyph, 2));
    font_cache_flush();
    EXPECT_FALSE(saved_exists("fc_ＭＳ ゴシック_040x008.fcd"));
    EXPECT_TRUE(glyph_cache_engine().face.empty());
}

TEST_F(glyph_cache_files, settings_choose_the_name_and_whether_files_are_written) {
    // TATEGAKI puts "@" before the face, and FONTCACHESMART changes the start of the file name
    // from "fc_" to "fca_".
    settings("TATEGAKI\t1\nFONTCACHESMART\t1\n");
    font_cache_select("ＭＳ 明朝", 24, 12);
    EXPECT_EQ(glyph_cache_engine().face, "@ＭＳ 明朝");
    // Set by hand to make the flush write without drawing anything first.
    glyph_cache_engine().dirty = true;
    font_cache_flush();
    EXPECT_TRUE(saved_exists("fca_@ＭＳ 明朝_048x096.fcd"));

    // Loading new settings also drops TATEGAKI and FONTCACHESMART, so the name checked below is
    // the plain one.
    settings("LOADSAVEDISABLE\t1\n");
    font_cache_select("ＭＳ ゴシック", 20, 10);
    glyph_cache_engine().dirty = true;
    font_cache_flush();
    EXPECT_FALSE(saved_exists("fc_ＭＳ ゴシック_040x080.fcd"));
}

TEST(glyph_builtin_list, holds_the_common_characters_in_code_order) {
    std::span<const uint16_t> list = glyph_builtin_characters();
    ASSERT_EQ(list.size(), 2222u);
    EXPECT_EQ(list[0], code_of("　"));
    EXPECT_EQ(list[1], code_of("、"));
    EXPECT_EQ(list[2], code_of("。"));
    // Codes hold the lead byte in the low half, so comparing them directly would sort by trail
    // byte. Swapping the halves turns 0x4081 into 0x8140. The strict comparison also rules out
    // duplicates.
    auto sjis_order = [](uint16_t c) { return uint16_t(c >> 8 | (c & 0xFF) << 8); };
    for (std::size_t i = 1; i < list.size(); ++i) EXPECT_LT(sjis_order(list[i - 1]), sjis_order(list[i]));
    for (const char* ch : {"ヴ", "ヶ", "〝", "〟", "あ", "ん", "亜", "漢", "字"})
        EXPECT_NE(std::find(list.begin(), list.end(), code_of(ch)), list.end()) << ch;
    for (uint16_t c : list) EXPECT_NE(os_cp932_to_unicode(c), 0u) << c;
}

TEST_F(glyph_cache_files, the_builder_writes_the_glyphs_the_renderer_draws) {
    // The first builder reads the FC_ settings without a number, the second those ending in 2,
    // whose height of 0 makes it write no file.
    settings("FC_NAME\tＭＳ ゴシック\nFC_HEIGHT\t20\nFC_WIDTH\t10\nFC_NAME2\tＭＳ 明朝\nFC_HEIGHT2\t0\nFC_WIDTH2\t10\n");
    font_cache_build();
    font_cache_build2();  // height 0: nothing
    const std::string name = "fc_ＭＳ ゴシック_040x080.fcd";
    ASSERT_TRUE(saved_exists(name));
    EXPECT_FALSE(saved_exists("fc_ＭＳ 明朝_040x000.fcd"));
    std::optional<glyph_cache> built = glyph_cache_file_read(game.read(saved(name)));
    ASSERT_TRUE(built);
    for (uint16_t c : glyph_builtin_characters()) ASSERT_TRUE(glyph_cache_holds(*built, c)) << c;

    // The builder's glyph of a character is the one the renderer draws without the cache.
    text_style s = text_style_default;
    page* p = page_create32_clear(100, 40, 0);
    s.page = p->id;
    s.colour = 0xFFFFFF;
    text_draw_string(&s, p->id, "漢", nullptr, true);
    const uint16_t kan = code_of("漢");
    ASSERT_EQ(built->advance[kan], 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            uint8_t coverage = built->pool[built->offset[kan] + std::size_t(y * 20 + x)];
            // The stored bytes run from 0 for full ink to 255 for none, so a white glyph on the
            // black page shows the reverse. Pixels take 4 bytes and pool rows 20, the advance; a
            // difference of 1 is allowed.
            uint8_t drawn = page_row(*p, y)[4 * x];  // white over black: blue is 255 - coverage
            EXPECT_NEAR(drawn, 255 - coverage, 1) << x << "," << y;
        }

    // An existing file is not built again.
    game.write(saved(name), "kept");
    font_cache_build();
    // The four bytes of "kept" are still there, so the builder went by the file's existence and
    // not by its contents.
    EXPECT_EQ(game.read(saved(name)).size(), 4u);
}

}  // namespace

// A cache's code tables start all zero, copy deeply, and stay whole tables when moved from.
TEST(glyph_cache, code_tables_start_empty_and_copy_deeply) {
    glyph_cache a;
    EXPECT_TRUE(std::all_of(a.advance.begin(), a.advance.end(), [](uint8_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(a.offset.begin(), a.offset.end(), [](uint32_t v) { return v == 0; }));
    a.advance[0xFFFF] = 7;
    a.offset[0x41] = 9;
    glyph_cache b = a;
    b.advance[0xFFFF] = 8;
    EXPECT_EQ(a.advance[0xFFFF], 7);
    EXPECT_EQ(b.offset[0x41], 9u);
    glyph_cache c = std::move(a);
    EXPECT_EQ(c.advance[0xFFFF], 7);
    // The moved-from cache is asked for the highest code, which would read outside a table that
    // the move had left without its entries.
    EXPECT_FALSE(glyph_cache_holds(a, 0xFFFF));
    a = b;
    EXPECT_EQ(a.advance[0xFFFF], 8);
    EXPECT_EQ(a.advance, b.advance);
    EXPECT_FALSE(a.advance == c.advance);
}

// The page, picture and view built-ins through the dispatcher.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/builtins/general_builtins.h"
#include "core/diag/main_window.h"
#include "core/diag/memory.h"
#include "core/files/vfs.h"
#include "graphics/display/window_geometry.h"
#include "graphics/image/image_cache.h"
#include "graphics/page/page_builtins.h"
#include "platform/os_present.h"
#include "tests/graphics/sprite/sprite_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/image_writer.h"

namespace sprite_test {
namespace {

// A fresh game folder whose data set holds the pictures a test puts there, with the image cache off.
class page_builtins_test : public sprite_scene {
protected:
    page_builtins_test() : here(root.path()) {}
    void SetUp() override {
        sprite_scene::SetUp();
        vfs_clear();
        image_forget("");
        set_image_cache_size(0);
    }
    void TearDown() override {
        mem_fail_after(0);
        image_forget("");
        vfs_clear();
        page_builtins_reset();
        sprite_scene::TearDown();
    }
    void put(std::string_view name, const std::vector<uint8_t>& bytes) {
        root.write("data/" + std::string(name), bytes);
        add_source_set("data", false);
    }
    // A w x h RGB picture: red 10 x, green 20 y, blue 200.
    static std::vector<uint8_t> picture(int w, int h) {
        png_picture p;
        p.width = w;
        p.height = h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) p.samples.insert(p.samples.end(), {uint8_t(10 * x), uint8_t(20 * y), 200});
        return write_png(p);
    }
    // An 8-bit w x h picture of these bytes, rows top first (one value: every byte).
    static std::vector<uint8_t> eight_bit(int w, int h, std::vector<uint8_t> bytes) {
        bmp_picture b;
        b.width = w;
        b.height = h;
        b.bits = 8;
        if (bytes.size() == 1) bytes.assign(size_t(w * h), bytes[0]);
        b.pixels = bytes;
        for (int i = 0; i < 256; ++i) b.palette.push_back({uint8_t(i), uint8_t(i), uint8_t(i)});
        return write_bmp(b);
    }
    uint32_t page_of(std::string_view builtin, const std::vector<arg>& args) { return uint32_t(call(builtin, args)); }

    temp_folder root;
    scoped_current_folder here;
};

TEST_F(page_builtins_test, CreatorsMakeClearedPagesOfAtLeastOnePixel) {
    struct {
        const char* what;
        const char* builtin;
        std::vector<arg> args;
        int32_t w, h, bits;
        bool reported, alfa;
    } cases[] = {
        {"32-bit by default", "page_create", {3, 4}, 3, 4, 32, false, false},
        {"8-bit", "page_create", {3, 4, 0}, 3, 4, 8, false, false},
        {"no width", "page_create", {0, 5}, 1, 5, 32, true, false},
        {"neither side, once", "page_create", {-3, -4, 1}, 1, 1, 32, true, false},
        {"with an alfapage", "page_create_withalfa", {6, 2}, 6, 2, 32, false, true},
        {"with an alfapage, no height", "page_create_withalfa", {6, 0, 0}, 6, 1, 8, true, true},
    };
    development_run();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        headless_clear_boxes();
        answer_retry(1);
        const page* p = page_find(page_of(c.builtin, c.args));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->width, c.w);
        EXPECT_EQ(p->height, c.h);
        EXPECT_EQ(p->bits, c.bits);
        EXPECT_EQ(p->keep, 0);
        for (int y = 0; y < p->height; ++y)
            for (int x = 0; x < c.w * p->bits / 8; ++x) EXPECT_EQ(page_row(*p, y)[x], 0);
        if (p->bits == 8) {
            EXPECT_EQ(p->palette[200].green, 200);  // a grey ramp
        }
        const std::string text = std::string(c.builtin) + " : 大きさが０以下のページは作成できません";
        EXPECT_EQ(box_texts(), c.reported ? std::vector<std::string>{text} : std::vector<std::string>{});
        const page* a = page_alfapage(*p);
        ASSERT_EQ(a != nullptr, c.alfa);
        if (a) {
            EXPECT_EQ(p->owns_alfapage, 1);
            EXPECT_EQ(page_row(*a, 0)[0], 0);  // opaque
        }
    }
}

TEST_F(page_builtins_test, ACreatorThatCannotMakeItsPageGivesZero) {
    const int pages = page_count();
    EXPECT_EQ(call("page_create", {40000, 10}), 0);  // past the size limit: no allocation
    EXPECT_EQ(call("page_create_withalfa", {8192, 8193}), 0);
    EXPECT_TRUE(headless_boxes().empty());
    mem_fail_after(1);
    EXPECT_EQ(call("page_create", {4, 4}), 0);
    mem_fail_after(2);  // the page, then not its alfapage
    EXPECT_EQ(call("page_create_withalfa", {4, 4}), 0);
    EXPECT_EQ(box_texts(), std::vector<std::string>(2, "メモリ容量が不足しています。処理を中断します。"));
    EXPECT_EQ(page_count(), pages);
}

// Every bad handle or name: the texts in order, each built-in's fallback, nothing changed.
TEST_F(page_builtins_test, BadHandlesAreReportedInOrderWithTheirFallbacks) {
    const uint32_t eight = page_of("page_create", {4, 4, 0}), big = page_of("page_create", {4, 4});
    const uint32_t small8 = page_of("page_create", {2, 2, 0});
    const uint32_t shown = page_of("page_create", {4, 4});
    call("sprite_create", {shown});
    const std::string long_name(300, 'a');
    struct {
        const char* builtin;
        std::vector<arg> args;
        int32_t fallback;
        const char* text;
    } cases[] = {
        {"page_drawmode", {99999, 1}, 0, "page_drawmode : ページが存在しません"},
        {"page_drawmode", {eight, 1}, 0, "page_drawmode : ８ビットページは変更できません"},
        {"page_len_x", {99999}, 0, "page_len_x : ページが存在しません"},
        {"page_len_y", {0}, 0, "page_len_y : ページが存在しません"},
        {"page_release", {99999}, 0, "page_release : ページが存在しません"},
        {"page_release",
         {shown},
         0,
         "page_release : 指定されたページはスプライトに参照されています\n先にスプライトを解放してください"},
        {"page_set_antidata", {99999, eight}, 0, "page_set_antidata : 設定の親ページが存在しません"},
        {"page_set_antidata", {big, 99999}, 0, "page_set_antidata : αページが存在しません"},
        {"page_set_antidata", {big, shown}, 0, "page_set_antidata : αデータのページは８ビットで無いといけません"},
        {"page_set_antidata", {big, small8}, 0, "page_set_antidata : ページの大きさをそろえる必要が有ります。"},
        {"get_alfapage", {99999}, 0, "get_alfapage : 指定ページが存在しません"},
        {"pic_unpack", {99999, "face"}, 0, "pic_unpack : ページが存在しません"},
        {"pic_unpack", {big, "dir\\none.png"}, 0, "pic_unpack : ファイル[none]が存在しません"},
        {"pic_unpack", {big, long_name.c_str()}, 0, "pic_unpack : ファイル[aaaa"},
        {"page_create_file", {"none"}, -1, "page_create_file : ファイル[none]が存在しません"},
        {"page_create_file_withalfa", {"none"}, -1, "page_create_file_withalfa : ファイル[none]が存在しません"},
    };
    development_run();
    answer_retry(int(std::size(cases)));
    const int pages = page_count();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const int32_t r = call(c.builtin, c.args);
        if (c.fallback >= 0) {
            EXPECT_EQ(r, c.fallback);
        }
    }
    const std::vector<std::string> texts = box_texts();
    ASSERT_EQ(texts.size(), std::size(cases));
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_NE(texts[i].find(cases[i].text), std::string::npos) << i;
    EXPECT_EQ(page_count(), pages + 2);  // only the two stand-ins
    EXPECT_NE(page_find(shown), nullptr);
    EXPECT_EQ(page_alfapage(*page_find(big)), nullptr);
    EXPECT_EQ(page_find(eight)->draw_mode, 0);
    // No report for these.
    headless_clear_boxes();
    EXPECT_EQ(call("page_exist", {99999}), 0);
    EXPECT_EQ(call("page_exist", {big}), 1);
    EXPECT_EQ(call("pic_exist", {"none"}), 0);
    EXPECT_TRUE(headless_boxes().empty());
}

TEST_F(page_builtins_test, AlfapagesAreOwnedThroughCreateAttachAndRelease) {
    // A created alfapage goes with its page.
    uint32_t p = page_of("page_create_withalfa", {4, 4});
    uint32_t a = uint32_t(call("get_alfapage", {p}));
    ASSERT_NE(page_find(a), nullptr);
    call("page_release", {p});
    EXPECT_EQ(page_find(p), nullptr);
    EXPECT_EQ(page_find(a), nullptr);

    // A kept page stays without a report, and keeps its alfapage.
    p = page_of("page_create_withalfa", {4, 4});
    a = uint32_t(call("get_alfapage", {p}));
    page_find(p)->keep = 1;
    call("page_release", {p});
    EXPECT_NE(page_find(p), nullptr);
    EXPECT_NE(page_find(a), nullptr);
    EXPECT_EQ(uint32_t(call("get_alfapage", {p})), a);
    EXPECT_TRUE(headless_boxes().empty());

    // Attaching another frees an owned one; an attached one is not owned and outlives its page.
    p = page_of("page_create_withalfa", {4, 4});
    a = uint32_t(call("get_alfapage", {p}));
    const uint32_t other = page_of("page_create", {4, 4, 0});
    call("page_set_antidata", {p, other});
    EXPECT_EQ(page_find(a), nullptr);
    EXPECT_EQ(uint32_t(call("get_alfapage", {p})), other);
    EXPECT_EQ(page_find(p)->owns_alfapage, 0);
    call("page_set_antidata", {p, other});  // the same one again: kept
    EXPECT_EQ(uint32_t(call("get_alfapage", {p})), other);
    call("page_release", {p});
    EXPECT_NE(page_find(other), nullptr);

    // Attaching the page's own alfapage again keeps it; 0 detaches and frees it.
    p = page_of("page_create_withalfa", {4, 4});
    a = uint32_t(call("get_alfapage", {p}));
    call("page_set_antidata", {p, a});
    EXPECT_NE(page_find(a), nullptr);
    EXPECT_EQ(uint32_t(call("get_alfapage", {p})), a);
    call("page_set_antidata", {p, 0});
    EXPECT_EQ(page_find(a), nullptr);
    EXPECT_EQ(call("get_alfapage", {p}), 0);

    // A sprite stands for its source page.
    const uint32_t s = uint32_t(call("sprite_create", {p}));
    EXPECT_EQ(call("get_alfapage", {s}), 0);
    call("page_set_antidata", {p, other});
    EXPECT_EQ(uint32_t(call("get_alfapage", {s})), other);
    EXPECT_TRUE(headless_boxes().empty());
}

TEST_F(page_builtins_test, FilePagesTakeTheirUnderscorePictureOnlyWhenItFits) {
    put("fits.png", picture(4, 3));
    put("fits_.bmp", eight_bit(4, 3, {77}));
    put("small.png", picture(4, 3));
    put("small_.bmp", eight_bit(2, 3, {77}));
    put("deep.png", picture(4, 3));
    put("deep_.png", picture(4, 3));  // 32-bit
    put("none.png", picture(4, 3));
    struct {
        const char* name;
        uint8_t transparency;
    } cases[] = {{"fits", 77}, {"small", 0}, {"deep", 0}, {"none", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const page* p = page_find(page_of("page_create_file_withalfa", {c.name}));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(rgb(*p, 3, 2), 0x1E28C8u);
        const page* a = page_alfapage(*p);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(p->owns_alfapage, 1);
        EXPECT_EQ(page_row(*a, 2)[3], c.transparency);
        // Without alfa: the picture alone, a copy of the script's own.
        const page* plain = page_find(page_of("page_create_file", {c.name}));
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(plain->alfapage, 0u);
        EXPECT_EQ(plain->keep, 0);
    }
    // A name that does not resolve: a 1 x 1 stand-in, 8-bit for a mask name, without an alfapage.
    for (const char* name : {"gone", "gone_"}) {
        const page* p = page_find(page_of("page_create_file_withalfa", {name}));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->width * p->height, 1);
        EXPECT_EQ(p->bits, std::string(name).ends_with("_") ? 8 : 32);
        EXPECT_EQ(p->alfapage, 0u);
    }
}

TEST_F(page_builtins_test, PictureNamesAreBareAndShorterThanTheNameBuffer) {
    put("face.png", picture(5, 3));
    // The whole name counts, folder and extension included.
    const std::string at_limit = std::string(258, 'd') + "\\face", past_limit = std::string(259, 'd') + "\\face";
    struct {
        std::string name;
        int32_t exists, width, height;
    } cases[] = {
        {"face", 1, 5, 3},
        {"..\\..\\face", 1, 5, 3},  // only the base name is looked up
        {"FACE.JPG", 1, 5, 3},
        {at_limit, 1, 5, 3},
        {past_limit, 0, 1, 1},  // packaged: no report, 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.size());
        EXPECT_EQ(call("pic_exist", {c.name.c_str()}), c.exists);
        EXPECT_EQ(call("pic_len_x", {c.name.c_str()}), c.width);
        EXPECT_EQ(call("pic_len_y", {c.name.c_str()}), c.height);
    }
    EXPECT_TRUE(headless_boxes().empty());
    // A development run asks again until the file is there; Cancel ends the program.
    development_run();
    headless_push_answers({os_box_answer::retry, os_box_answer::cancel});
    EXPECT_THROW(call("pic_len_y", {"gone"}), headless_exit);
    EXPECT_EQ(box_texts(), std::vector<std::string>(2, "pic_len_y : ファイル[gone]が存在しません"));
}

// The picture drawn at (1, 1) onto a 4 x 4 page of 0x102030, through the mask when it has one.
TEST_F(page_builtins_test, UnpackDrawsThroughTheMaskAndClips) {
    put("masked.png", picture(2, 2));
    put("masked_.bmp", eight_bit(2, 2, {0, 255, 127, 0}));
    put("plain.png", picture(2, 2));
    put("odd.png", picture(2, 2));
    put("odd_.bmp", eight_bit(3, 3, {255}));  // another size: no mask
    set_image_cache_size(1 << 20);
    for (int round = 0; round < 2; ++round) {  // the second from the cache, again through the mask
        SCOPED_TRACE(round);
        const uint32_t target = page_of("page_create", {4, 4});
        fill(*page_find(target), 0x102030);
        call("pic_unpack", {target, "masked", 1, 1});
        const page& p = *page_find(target);
        EXPECT_EQ(rgb(p, 1, 1), 0x0000C8u);    // transparency 0: the picture
        EXPECT_EQ(rgb(p, 2, 1), 0x102030u);    // 255: the page
        EXPECT_EQ(rgb(p, 1, 2), 0x081A7Cu);    // 127: (d * 128 + s * 129) >> 8 per channel
        EXPECT_EQ(rgb(p, 2, 2), 0x0A14C8u);
        EXPECT_EQ(rgb(p, 0, 0), 0x102030u);
        const image_cache_entry* e = image_cache_find("masked");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(page_find(e->page)->alfapage, 0u);  // the cached picture keeps no mask
    }
    struct {
        const char* name;
        int32_t x, y;
        uint32_t at_3_3, at_0_0;
    } cases[] = {
        {"plain", 2, 2, 0x0A14C8u, 0x102030u},
        {"odd", 2, 2, 0x0A14C8u, 0x102030u},
        {"plain", -1, -1, 0x102030u, 0x0A14C8u},  // only the picture's last pixel lands
        {"plain", 4, 0, 0x102030u, 0x102030u},    // nothing left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t target = page_of("page_create", {4, 4});
        fill(*page_find(target), 0x102030);
        call("pic_unpack", {target, c.name, c.x, c.y});
        EXPECT_EQ(rgb(*page_find(target), 3, 3), c.at_3_3);
        EXPECT_EQ(rgb(*page_find(target), 0, 0), c.at_0_0);
    }
    // A true-colour picture is not drawn onto an 8-bit page.
    development_run();
    answer_retry(1);
    const uint32_t eight = page_of("page_create", {4, 4, 0});
    call("pic_unpack", {eight, "plain"});
    EXPECT_EQ(box_texts(), std::vector<std::string>{"pic_unpack : ファイル[plain.png]を8bitページに転送しています"});
    EXPECT_EQ(page_row(*page_find(eight), 0)[0], 0);
}

// What the built-ins draw or change is flagged for redrawing, clipped to the page: on the screen page
// (640 x 480, 16 x 9 cells of 40 x 54) the cells it touches and no others.
TEST_F(page_builtins_test, ChangesAreInvalidatedWhereTheyFall) {
    put("plain.png", picture(2, 2));
    dirty_tile_grid& g = screen_grid();
    struct {
        const char* what;
        const char* builtin;
        std::vector<arg> args;
        int flagged, first_cell;
    } cases[] = {
        {"a picture over the top-left corner", "pic_unpack", {screen, "plain", -1, -1}, 1, 0},
        {"a picture on a cell edge", "pic_unpack", {screen, "plain", 39, 53}, 4, 0},
        {"a picture beside the page", "pic_unpack", {screen, "plain", 640, 0}, 0, -1},
        {"a missing picture", "pic_unpack", {screen, "none"}, 0, -1},
        {"a new draw mode", "page_drawmode", {screen, 3}, 16 * 9, 0},
        {"the same draw mode", "page_drawmode", {screen, 3}, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(g.cells.begin(), g.cells.end(), 0);
        call(c.builtin, c.args);
        EXPECT_EQ(flagged(g), c.flagged) << cells(g);
        if (c.first_cell >= 0) {
            EXPECT_EQ(g.cells[size_t(c.first_cell)], 1);
        }
    }
    EXPECT_EQ(page_find(screen)->draw_mode, 3);
}

// The view built-ins in a 640 x 480 window showing the 640 x 480 screen page.
class view_builtins_test : public page_builtins_test {
protected:
    void SetUp() override {
        page_builtins_test::SetUp();
        window_geometry_reset();
        window = os_window_create("view", {0, 0, 640, 480}, 0, main_window_proc);
        main_window_set(window);
        set_screen_page(&screen_page());
        window_set_client_size(640, 480, 0);
        window_relayout();
        builtin_register_table(desktop_builtins());
        builtin_register_table(state_builtins());
    }
    void TearDown() override {
        msg_handler_remove(screen_paint_handler);
        msg_handler_remove(window_geometry_handler);
        window_geometry_reset();
        main_window_set(0);
        page_builtins_test::TearDown();
    }
    os_window window = 0;
};

TEST_F(view_builtins_test, TheViewRectAndZoomGiveTheirLayouts) {
    struct {
        const char* builtin;
        std::vector<arg> args;
        double scale;
        int32_t present_w, present_h, window_w;
    } cases[] = {
        {"set_view_rect", {320, 200, 10, 20}, 1.0, 320, 200, 340},
        {"set_view_rect", {0, -5}, 1.0, 1, 1, 1},
        {"set_view_rect", {100000, 10}, 1.0, 8192, 10, 8192},
        {"set_zoom", {1.0015f}, 1.0, 640, 480, 1000},  // 1001 made even
        {"set_zoom", {2.0f}, 2.0, 640, 480, 2000},
        {"set_zoom", {0.5f}, 0.5, 640, 480, 500},
        {"set_zoom", {0.0f}, 1.0, 640, 480, 0},
        {"set_zoom", {std::numeric_limits<float>::quiet_NaN()}, 1.0, 640, 480, 1000},
        {"set_zoom", {std::numeric_limits<float>::infinity()}, 1.0, 640, 480, 1000},
        {"set_zoom", {1e30f}, 1.0, 640, 480, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.builtin) + " " + std::to_string(c.window_w));
        fill(screen_page(), 0x808080);
        call(c.builtin, c.args);
        EXPECT_EQ(presentation.scale_x, c.scale);
        EXPECT_EQ(presentation.scale_y, c.scale);
        EXPECT_EQ(presentation.present_w, c.present_w);
        EXPECT_EQ(presentation.present_h, c.present_h);
        EXPECT_EQ(presentation.layout_window_w, c.window_w);
        EXPECT_EQ(presentation.centre_x, 0);
        if (std::string(c.builtin) == "set_view_rect") {
            EXPECT_EQ(rgb(screen_page(), 5, 5), 0u);  // cleared
        }
    }
}

TEST_F(view_builtins_test, TheWindowSizeTakesTheViewAndTheZoomInThousandths) {
    // Before any view rectangle, the view is the whole screen.
    call("set_window_size", {640, 480, 1500});
    EXPECT_EQ(presentation.present_w, 640);
    EXPECT_EQ(presentation.present_h, 480);
    EXPECT_EQ(presentation.scale_x, 1.5);
    EXPECT_EQ(presentation.scale_y, 1.0);

    call("set_view_rect", {320, 240});
    fill(screen_page(), 0x808080);
    call("set_window_size", {800, 600, 500, 0});
    EXPECT_EQ(rgb(screen_page(), 5, 5), 0u);
    EXPECT_EQ(window_geometry.logical_w, 800);
    EXPECT_EQ(window_geometry.logical_h, 600);
    int w = 0, h = 0;
    os_window_client_size(window, &w, &h);
    EXPECT_EQ(w, 800);  // a packaged run: no status bar
    EXPECT_EQ(h, 600);
    EXPECT_EQ(window_geometry.window_rect.width(), 800);

    // With an unchanged window nothing lays it out again: the view and the zoom stay.
    call("set_window_size", {800, 600, 2000, -4});
    EXPECT_EQ(presentation.present_w, 320);
    EXPECT_EQ(presentation.scale_x, 2.0);
    EXPECT_EQ(presentation.scale_y, 1.0);  // not positive
    EXPECT_EQ(call("get_fullscreen_width", {800, 600}), fullscreen_width_pick(800, 600));
    EXPECT_EQ(call("get_fullscreen_height", {-1, 0}), fullscreen_height_pick(1, 1));

    // A development run keeps room for the status bar below the screen.
    development_run();
    call("set_window_size", {700, 500});
    EXPECT_GT(window_geometry.status_h, 0);
    os_window_client_size(window, &w, &h);
    EXPECT_EQ(w, 700);
    EXPECT_EQ(h, 500 + window_geometry.status_h);
    EXPECT_TRUE(headless_boxes().empty());
}

TEST_F(view_builtins_test, TheViewOffsetIsTheScrollWithinItsRange) {
    struct {
        int32_t x, y, scroll_x, scroll_y;
    } cases[] = {{10, -20, 10, -20}, {INT32_MAX, INT32_MIN, 65536, -65536}};
    for (const auto& c : cases) {
        call("set_view_offset", {c.x, c.y});
        EXPECT_EQ(presentation.scroll_x, c.scroll_x);
        EXPECT_EQ(presentation.scroll_y, c.scroll_y);
    }
}

TEST_F(view_builtins_test, FrontBufferMovesSpritesBeforeTheOldScreenGoes) {
    const uint32_t old_screen = screen;
    const uint32_t next = page_of("page_create", {320, 240});
    // One sprite draws on the screen, another shows the screen page itself as its picture.
    const uint32_t on_screen = uint32_t(call("sprite_create", {page_of("page_create", {8, 8})}));
    const uint32_t of_screen = uint32_t(call("sprite_create", {old_screen, 0, 0, 8, 8, next}));
    call("set_zoom", {2.0f});
    call("set_frontbuffer", {old_screen});  // the screen page itself: nothing changes
    EXPECT_EQ(presentation.scale_x, 2.0);
    EXPECT_EQ(page_find(old_screen)->keep, 1);

    development_run();
    answer_retry(1);
    call("set_frontbuffer", {page_of("page_create", {320, 240, 0})});
    EXPECT_EQ(box_texts(), std::vector<std::string>{"set_frontbuffer : ページが存在しません"});
    EXPECT_EQ(uint32_t(call("screen_page")), old_screen);

    call("set_frontbuffer", {next});
    EXPECT_EQ(uint32_t(call("screen_page")), next);
    EXPECT_EQ(sprite_find(on_screen)->dest_page, next);
    // Still shown by a sprite: the old screen stays, an ordinary page now.
    ASSERT_NE(page_find(old_screen), nullptr);
    EXPECT_EQ(page_find(old_screen)->keep, 0);
    call("sprite_release", {of_screen});
    call("page_release", {old_screen});
    EXPECT_EQ(page_find(old_screen), nullptr);
}

}  // namespace
}  // namespace sprite_test

/*
 * Exercises image lookup from a bare name to a page. resolve_image_file turns a name into the file
 * to read, load_image_page decodes it by extension and hands the caller a page of its own, and
 * load_image_page_cached hands out the page held by the cache when there is one. The cache is
 * keyed by base name and bounded by a byte budget, where 0 turns it off. Cases share that cache,
 * the last resolved name and the remembered sizes, so they set the budget themselves where they
 * need one and forget names whose files they replace.
 */
#include "graphics/image/image_cache.h"

#include "graphics/image/image_name.h"
#include "graphics/image/kwt_codec.h"
#include "graphics/image/kwt_image.h"
#include "platform/headless/headless_control.h"
#include "tests/graphics/image/image_test_support.h"
#include "tools/image_writer.h"

namespace {

using namespace image_test;

using image_cache = image_files;
using bytes = std::vector<uint8_t>;

// Small files of each format whose first pixel tells them apart (blue byte = tag).
bytes png_tagged(uint8_t tag, int w = 2, int h = 2) {
    // Pixels are red, green, blue, opacity. The first has opacity 64 and the others 255, so the
    // mask derived from the image starts with 255 - 64 = 191 and is 0 elsewhere.
    png_picture s;
    s.width = w;
    s.height = h;
    s.colour_type = 6;
    for (int i = 0; i < w * h; ++i) s.samples.insert(s.samples.end(), {0, 0, tag, uint8_t(i == 0 ? 64 : 255)});
    return write_png(s);
}
bytes png_opaque(uint8_t tag) {
    // Three samples for the single pixel, with no opacity, so no mask can be derived from this
    // image.
    png_picture s;
    s.width = 1;
    s.height = 1;
    s.samples = {0, 0, tag};
    return write_png(s);
}
bytes bmp_tagged(uint8_t tag) {
    bmp_picture s;
    s.width = 1;
    s.height = 1;
    s.bits = 24;
    // BMP stores blue first, so the tag leads here while it comes last in the PNG samples; both
    // read back as the plain tag value.
    s.pixels = {tag, 0, 0};
    return write_bmp(s);
}
bytes jpg_file() { return write_jpeg(8, 8, 3, bytes(192, 128)); }
bytes kwt_tagged(uint8_t tag) { return write_kwt(kwt_magic_plain, 1, 1, bytes{tag, 0, 0}); }
bytes kw8_file() { return write_kw8(1, 1, {}, bytes{3}); }

// A failed load yields 0xDEAD, which is above any one-byte tag and differs from the colours
// compared below, so the check fails cleanly instead of reading through null.
uint32_t first_pixel(page* p) { return p ? pixel_at(*p, 0, 0) : 0xDEADu; }

TEST(image_name, names_split_into_drive_folder_base_and_extension) {
    struct split_case {
        const char* name;
        image_name_parts parts;
    };
    // The extension starts at the last dot of the base name; a dot in a folder, as in "a/b.c/d",
    // does not count. Folders keep their closing separator and extensions their dot.
    const split_case cases[] = {
        {"bg01", {"", "", "bg01", ""}},
        {"bg01.png", {"", "", "bg01", ".png"}},
        {"d:\\pics\\face_.png", {"d:", "\\pics\\", "face_", ".png"}},
        {"a/b.c/d", {"", "a/b.c/", "d", ""}},
        {"x.tar.gz", {"", "", "x.tar", ".gz"}},
        // 0x835C (a katakana) ends in the byte of "\": never a separator.
        {"\x83\x5C.png", {"", "", "\x83\x5C", ".png"}},
    };
    for (const split_case& c : cases) {
        SCOPED_TRACE(c.name);
        image_name_parts p = split_image_name(c.name);
        EXPECT_EQ(p.drive, c.parts.drive);
        EXPECT_EQ(p.folder, c.parts.folder);
        EXPECT_EQ(p.base, c.parts.base);
        EXPECT_EQ(p.extension, c.parts.extension);
    }
    EXPECT_TRUE(is_mask_name("face_"));
    EXPECT_FALSE(is_mask_name("face"));
    EXPECT_FALSE(is_mask_name("_face"));
    EXPECT_FALSE(is_mask_name("\x81\x5F"));  // a double-byte character whose second byte is "_"
    // A name of 256 characters is refused as a mask name although it ends in "_".
    EXPECT_FALSE(is_mask_name(std::string(256, '_')));
}

TEST_F(image_cache, names_resolve_in_the_order_png_bmp_jpg_kwt_kw8) {
    put("a.kw8", kw8_file());
    std::string out;
    // Files are added from the weakest format to the strongest, so each new one must win over
    // those already there. The request names a folder and an unknown extension, and both are
    // ignored.
    const struct {
        const char* file;
        bytes content;
    } steps[] = {
        {"a.kw8", kw8_file()},    {"a.kwt", kwt_tagged(1)}, {"a.jpg", jpg_file()},
        {"a.bmp", bmp_tagged(1)}, {"a.png", png_opaque(1)},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.file);
        put(step.file, step.content);
        image_forget("a");  // the last probe would answer otherwise
        EXPECT_EQ(resolve_image_file("folder\\a.xyz", out), 0);
        EXPECT_EQ(out, step.file);
    }
    EXPECT_EQ(resolve_image_file("nothing", out), -1);
    // On a miss the name asked for is handed back unchanged.
    EXPECT_EQ(out, "nothing");
}

TEST_F(image_cache, the_last_probe_answers_again_and_a_miss_probes_again) {
    put("b.bmp", bmp_tagged(1));
    std::string out;
    EXPECT_EQ(resolve_image_file("b", out), 0);
    EXPECT_EQ(out, "b.bmp");
    // PNG ranks above BMP, so a fresh probe would now find b.png. The old answer shows that
    // nothing was probed, and that the remembered name is compared without regard to case.
    put("b.png", png_opaque(1));
    EXPECT_EQ(resolve_image_file("B", out), 0);
    EXPECT_EQ(out, "b.bmp");  // the slot still holds the first answer

    // A miss must not be remembered, or a file that appears later would stay invisible.
    EXPECT_EQ(resolve_image_file("c", out), -1);
    put("c.kwt", kwt_tagged(1));
    EXPECT_EQ(resolve_image_file("c", out), 0);
    EXPECT_EQ(out, "c.kwt");
}

TEST_F(image_cache, a_name_ending_in_underscore_asks_for_the_transparency_of_the_image_without_it) {
    put("face.png", png_tagged(0x40));
    put("plain.png", png_opaque(1));
    std::string out;
    // The resolved name face_.png exists on no disk; it carries the mask request on to
    // load_image_page, which reads face.png.
    ASSERT_EQ(resolve_image_file("face_", out), 0);
    EXPECT_EQ(out, "face_.png");
    owned_page mask(load_image_page(out));
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->bits, 8);
    EXPECT_EQ(pixels_of(*mask.get()), (std::vector<uint32_t>{191, 0, 0, 0}));
    // An image without transparency gives no mask, so the "_" name resolves to nothing.
    EXPECT_EQ(resolve_image_file("plain_", out), -1);

    // A file that really is named with the "_" is a plain request for that file.
    put("face_.png", png_opaque(9));
    // The name "face_" was resolved earlier to the derived mask, and that answer has to go before
    // the real file can be found.
    image_forget("");
    ASSERT_EQ(resolve_image_file("face_", out), 0);
    EXPECT_EQ(out, "face_.png");
    owned_page plain(load_image_page(out));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->bits, 32);
    EXPECT_EQ(first_pixel(plain.get()), 0x09u);
}

TEST_F(image_cache, every_decoder_is_picked_by_extension) {
    put("p.png", png_opaque(0x11));
    put("b.bmp", bmp_tagged(0x22));
    put("j.jpg", jpg_file());
    put("k.kwt", kwt_tagged(0x44));
    put("e.kw8", kw8_file());
    put("o.xyz", kw8_file());  // any other extension is read as KW8
    // With a budget of 1 MiB the small pages are cached, and the loader must still return pages
    // with keep 0, which belong to the caller.
    set_image_cache_size(1 << 20);
    struct pick {
        const char* file;
        int bits;
        int truecolour;
    };
    for (pick c : {pick{"p.png", 32, 1},
                   {"b.bmp", 32, 1},
                   {"j.jpg", 32, 1},
                   {"k.kwt", 32, 1},
                   {"e.kw8", 8, 0},
                   {"o.xyz", 8, 0}}) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(image_is_truecolour(c.file), c.truecolour);
        owned_page p(load_image_page(c.file));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->bits, c.bits);
        EXPECT_EQ(p->keep, 0);
        EXPECT_EQ(image_width_by_name(c.file), p->width);
    }
    // Neither of these two files exists, so the answer cannot come from their content.
    EXPECT_EQ(image_is_truecolour("x.kwt"), 1);  // by extension alone
    EXPECT_EQ(image_is_truecolour("x.kw8"), 0);
}

TEST_F(image_cache, sizes_by_name_come_from_headers_before_anything_is_cached) {
    put("w.png", png_tagged(1, 7, 3));
    put("w2.jpg", write_jpeg(13, 4, 3, bytes(13 * 4 * 3, 9)));
    put("w3.kwt", write_kwt(kwt_magic_plain, 5, 6, bytes(9, 0)));
    put("w4.kw8", write_kw8(9, 2, {}, bytes(9, 0)));
    EXPECT_EQ(image_width_by_name("w.png"), 7);
    // A mask has the size of its image, so the "_" name is answered from w.png.
    EXPECT_EQ(image_height_by_name("w_.png"), 3);
    EXPECT_EQ(image_width_by_name("w2.jpg"), 13);
    EXPECT_EQ(image_height_by_name("w3.kwt"), 6);
    EXPECT_EQ(image_width_by_name("w4.kw8"), 9);
    EXPECT_EQ(image_cache_count(), 0);
}

TEST_F(image_cache, one_key_per_base_name_and_hits_are_counted) {
    put("a.png", png_opaque(0x11));
    put("a.bmp", bmp_tagged(0x22));
    set_image_cache_size(1 << 20);
    owned_page first(load_image_page("a.png"));
    // Case and extension are dropped from the key, so this request finds the entry made by a.png
    // and b.bmp's decoder is not reached; the two results are still separate pages.
    owned_page second(load_image_page("A.BMP"));
    EXPECT_EQ(first_pixel(first.get()), 0x11u);
    EXPECT_EQ(first_pixel(second.get()), 0x11u);  // the PNG's pixels for both
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(image_cache_count(), 1);
    // One hit in two lookups gives 50. Resolving a name does not count as a lookup: after the
    // third load the rate is 2 of 3, cut to 66.
    EXPECT_EQ(image_cache_hit_rate(), 50);
    std::string out;
    EXPECT_EQ(resolve_image_file("a", out), 0);
    EXPECT_EQ(out, "a.png");

    // The cached loader hands out the cache's own page; releasing it without force keeps it.
    page* cached = load_image_page_cached("a.png");
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->keep, 1);
    uint32_t id = cached->id;
    // A result of 1 means the page was kept. The caller may therefore release a cached page the
    // same way as its own, without taking it from the cache.
    EXPECT_EQ(page_free(cached, 0), 1);
    EXPECT_NE(page_find(id), nullptr);
    EXPECT_EQ(image_cache_hit_rate(), 66);
}

TEST_F(image_cache, with_budget_zero_nothing_is_cached) {
    put("z.jpg", jpg_file());
    for (int i = 0; i < 2; ++i) {
        int before = page_count();
        page* p = load_image_page_cached("z.jpg");
        ASSERT_NE(p, nullptr);
        // Without a cache the page belongs to the caller, and the same unforced page_free really
        // frees it and returns 0. A caller that skipped the release would leak a page per load.
        EXPECT_EQ(p->keep, 0);
        EXPECT_EQ(page_free(p, 0), 0);
        EXPECT_EQ(page_count(), before);
    }
    EXPECT_EQ(image_cache_count(), 0);
    EXPECT_EQ(image_cache_hit_rate(), 0);
}

TEST_F(image_cache, eviction_keeps_the_total_within_the_budget_oldest_first) {
    // A 32-bit 640 x 480 image costs 1,229,432 bytes: more than a budget of 1,000,000 on its own.
    page* big = page_create32_clear(640, 480, 0);
    // The cost is 640 * 480 * 4 = 1,228,800 bytes plus 632. An entry that could not fit even in an
    // empty cache is not stored at all.
    set_image_cache_size(1000000);
    image_cache_put_copy(*big, "big.kwt");
    EXPECT_EQ(image_cache_count(), 0);
    page_free(big, 1);

    // 10 x 10 32-bit pages cost 400 + 632 = 1032 bytes, 8-bit ones 12 x 10 + 1656 = 1776.
    set_image_cache_size(3 * 1032);
    // The cache stores copies, so these two pages stay with the test, can be put under several
    // names and are freed at the end.
    page* p32 = page_create32_clear(10, 10, 0);
    page* p8 = page_create8_clear(10, 10, 0);
    for (const char* name : {"one.kwt", "two.kwt", "three.kwt"}) image_cache_put_copy(*p32, name);
    EXPECT_EQ(image_cache_count(), 3);
    // Using "one" makes it the newest, so "two" is the oldest.
    ASSERT_TRUE(image_cache_take("one"));
    ;
    image_cache_put_copy(*p32, "one.kwt");
    // The three entries fill the budget of 3096 exactly, and the fourth pushes out one. The order
    // by age is now three, one, four.
    image_cache_put_copy(*p32, "four.kwt");
    EXPECT_EQ(image_cache_count(), 3);
    EXPECT_EQ(image_cache_find("two"), nullptr);
    EXPECT_NE(image_cache_find("one"), nullptr);
    EXPECT_NE(image_cache_find("three"), nullptr);
    EXPECT_EQ(image_cache_find("four")->cost, 1032);
    // An 8-bit entry pushes out the two oldest.
    image_cache_put_copy(*p8, "eight.kw8");
    // Beside 1776 bytes the budget leaves 1320, room for one entry of 1032. So "three" and "one"
    // go, and "four" stays with the new entry.
    EXPECT_EQ(image_cache_find("eight")->cost, 1776);
    EXPECT_EQ(image_cache_count(), 2);
    EXPECT_EQ(image_cache_find("three"), nullptr);
    EXPECT_EQ(image_cache_find("one"), nullptr);
    // Evicted pages are freed with the entries.
    int pages = page_count();
    // The page count is taken before this call and must not change, so setting the budget to 0
    // does not free the pages of existing entries either.
    set_image_cache_size(0);
    image_cache_put_copy(*p32, "five.kwt");  // the cache is off: nothing happens
    EXPECT_EQ(page_count(), pages);
    page_free(p32, 1);
    page_free(p8, 1);
}

TEST_F(image_cache, difference_images_take_their_base_under_pure_red) {
    constexpr uint32_t red = 0xFF0000;
    // Base 2 x 2: distinct pixels; difference 3 x 1 larger than the base in width.
    put("base.kwt", write_kwt(kwt_magic_plain, 2, 2, bytes{1, 1, 1, 0x02, 2, 2, 2, 3, 3, 3, 4, 4, 4}));
    // Pure red marks a pixel to be taken from the same place in the base. Pixel 0 becomes the
    // base's 0x010101, pixel 1 keeps its own colour, and pixel 2 has no counterpart in a base 2
    // wide.
    bytes diff_codes{0, 0, 255, 0x01, 9, 9, 9, 0, 0, 255};  // red, 0x090909, red
    put("diff.kwt", write_kwt(kwt_magic_plain_diff, 3, 1, diff_codes, "base.kwt"));
    set_image_cache_size(1 << 20);
    owned_page d(load_image_page("diff.kwt"));
    ASSERT_TRUE(d);
    // The third pixel lies outside the base: it stays red.
    EXPECT_EQ(pixels_of(*d.get()), (std::vector<uint32_t>{0x010101, 0x090909, red}));
    EXPECT_EQ(image_cache_count(), 2);  // the base went through the cache

    // A chain: diff2 on diff on base.
    put("diff2.kwt", write_kwt(kwt_magic_plain_diff, 1, 1, bytes{0, 0, 255}, "diff.kwt"));
    owned_page d2(load_image_page("diff2.kwt"));
    // The red pixel of diff2 takes the pixel of diff after diff itself was filled in, not the red
    // stored in its file, so the first colour comes from the base at the end of the chain.
    EXPECT_EQ(first_pixel(d2.get()), 0x010101u);

    // Over an 8-bit base nothing changes.
    put("b8.kw8", kw8_file());
    put("over8.kwt", write_kwt(kwt_magic_plain_diff, 1, 1, bytes{0, 0, 255}, "b8.kw8"));
    owned_page o(load_image_page("over8.kwt"));
    EXPECT_EQ(first_pixel(o.get()), red);
    EXPECT_TRUE(headless_boxes().empty());
}

TEST_F(image_cache, a_missing_base_shows_the_fatal_box_and_a_loop_of_bases_ends) {
    put("lost.kwt", write_kwt(kwt_magic_plain_diff, 1, 1, bytes{0, 0, 255}, "gone.kwt"));
    // The answer is queued before the load, because the box opens while load_image_page is still
    // running.
    headless_push_answers({os_box_answer::retry});
    owned_page p(load_image_page("lost.kwt"));
    ASSERT_TRUE(p);
    EXPECT_EQ(first_pixel(p.get()), 0xFF0000u);  // after Retry the image stays as decoded
    ASSERT_EQ(headless_boxes().size(), 1u);
    EXPECT_EQ(headless_boxes()[0].text, "差分元画像[gone.kwt]が存在しません");

    headless_clear_boxes();
    put("self.kwt", write_kwt(kwt_magic_plain_diff, 1, 1, bytes{0, 0, 255}, "self.kwt"));
    put("ping.kwt", write_kwt(kwt_magic_plain_diff, 1, 1, bytes{0, 0, 255}, "pong.kwt"));
    put("pong.kwt", write_kwt(kwt_magic_plain_diff, 1, 1, bytes{0, 0, 255}, "ping.kwt"));
    // The loop must end with the cache and without it. Red over red gives red, so the images come
    // out as decoded, and a loop shows no box because the files do exist.
    for (bool cached : {false, true}) {
        set_image_cache_size(cached ? 1 << 20 : 0);
        owned_page s(load_image_page("self.kwt"));
        EXPECT_EQ(first_pixel(s.get()), 0xFF0000u);
        owned_page q(load_image_page("ping.kwt"));
        EXPECT_EQ(first_pixel(q.get()), 0xFF0000u);
    }
    EXPECT_TRUE(headless_boxes().empty());
}

TEST_F(image_cache, saving_a_name_replaces_what_every_cache_holds_for_it) {
    set_image_cache_size(1 << 20);
    page* p = page_create32_clear(1, 1, 0);
    page_row(*p, 0)[0] = 0x01;
    ASSERT_TRUE(kwt_save_to_cache_folder("shot", *p));
    std::string out;
    ASSERT_EQ(resolve_image_file("shot", out), 0);
    EXPECT_EQ(out, "shot.kwt");
    EXPECT_EQ(image_width_by_name(out), 1);
    owned_page first(load_image_page(out));
    EXPECT_EQ(first_pixel(first.get()), 0x01u);

    page* q = page_create32_clear(2, 1, 0);
    page_row(*q, 0)[0] = 0x02;
    ASSERT_TRUE(kwt_save_to_cache_folder("shot", *q));
    // The second save must replace the remembered size as well as the cached pixels; a stale size
    // of 1 beside a page 2 wide would mislead callers that ask for the width by name.
    EXPECT_EQ(image_width_by_name("shot.kwt"), 2);
    owned_page second(load_image_page("shot.kwt"));
    EXPECT_EQ(first_pixel(second.get()), 0x02u);
    EXPECT_EQ(second->width, 2);
    page_free(p, 1);
    page_free(q, 1);
}

TEST_F(image_cache, cached_pages_survive_the_reset_of_unkept_pages) {
    put("k.png", png_opaque(0x33));
    set_image_cache_size(1 << 20);
    owned_page p(load_image_page("k.png"));
    // Pages held by the cache have keep 1 and are passed over here.
    page_release_unkept();
    page* cached = load_image_page_cached("k.png");
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(first_pixel(cached), 0x33u);
    // After the exit action has freed every page, the entry is gone and the file is decoded again.
    page_free_all();
    // The cache must notice that its page is gone; returning the old entry would hand out a freed
    // page.
    page* again = load_image_page_cached("k.png");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(first_pixel(again), 0x33u);
    page_free(again, 0);
}

}  // namespace

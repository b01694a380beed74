/*
 * Tests the page copies that change size or angle: plain stretching, halving, rotation with
 * scaling, and the interpolating HQGrpModifyCopy. Many sources come from numbered, whose pixels
 * carry their own coordinates, so a destination can be read back as a list of source positions.
 * HQGrpModifyCopy is held instead against ref_hq, a slow direct form of its arithmetic, on random
 * pages. Its output must be the same byte for byte whatever worker count or kernel is forced, and
 * the tests that force one also put it back.
 */
#include "graphics/page/page_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "graphics/page/page_ops.h"
#include "tests/graphics/page/page_fixture.h"

namespace {

// ---- page_stretch_copy ----------------------------------------------------------------------------

// A 32-bit page whose pixel (x, y) is 0x00YYXX01 (so every pixel says where it came from).
held_page numbered(int32_t w, int32_t h) {
    // The low byte 1 keeps pixel (0, 0) apart from an undrawn 0. Each coordinate has one byte, so
    // w and h must not pass 256 if positions are to be read back.
    held_page p = new_page(w, h, 32);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) set_pixel32(*p, x, y, uint32_t(y) << 16 | uint32_t(x) << 8 | 1);
    return p;
}
// The source x of each destination pixel of a row (-1 where nothing was drawn).
std::vector<int> source_columns(const page& p, int32_t y) {
    // Pixel value 0 is taken as undrawn, so the destination must start out zeroed and the source
    // must come from numbered. 0x00020301 gives column 3.
    std::vector<int> out;
    for (int32_t x = 0; x < p.width; ++x) {
        const uint32_t v = pixel32(p, x, y);
        out.push_back(v ? int((v >> 8) & 0xFF) : -1);
    }
    return out;
}
std::vector<int> source_rows(const page& p, int32_t x) {
    // The row sits in bits 16 to 23: 0x00020301 gives 2.
    std::vector<int> out;
    for (int32_t y = 0; y < p.height; ++y) {
        const uint32_t v = pixel32(p, x, y);
        out.push_back(v ? int((v >> 16) & 0xFF) : -1);
    }
    return out;
}

TEST(page_stretch_copy, picks_source_pixels_by_the_error_terms) {
    struct row {
        int32_t from, to;
        std::vector<int> columns;
    };
    // The expected picks are not those of sampling at pixel centres. For 3 -> 7, destination pixel
    // 2 has its centre at 2.5 x 3 / 7 = 1.07, yet the table wants source 0. Shrinking 4 -> 2 keeps
    // the second pixel of each pair, 1 and 3.
    const row rows[] = {
        {4, 2, {1, 3}},
        {4, 8, {0, 0, 1, 1, 2, 2, 3, 3}},
        {3, 7, {0, 0, 0, 1, 1, 2, 2}},
        {5, 3, {0, 2, 4}},
        {3, 3, {0, 1, 2}},
        {2, 5, {0, 0, 0, 1, 1}},
        {5, 2, {1, 3}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.from << " -> " << r.to);
        // A square source serves both passes: one row stretched across and one column stretched
        // down must give the same picks, so one list checks both axes.
        held_page s = numbered(r.from, r.from);
        held_page across = new_page(r.to, 1, 32), down = new_page(1, r.to, 32);
        page_stretch_copy(*s, {0, 0, r.from, 1}, *across, {0, 0, r.to, 1});
        EXPECT_EQ(source_columns(*across, 0), r.columns);
        page_stretch_copy(*s, {0, 0, 1, r.from}, *down, {0, 0, 1, r.to});
        EXPECT_EQ(source_rows(*down, 0), r.columns);
    }
}

TEST(page_stretch_copy, clipping_keeps_the_scale) {
    held_page s = numbered(4, 1);
    held_page d = new_page(10, 1, 32);
    // Source cut on the left: its 2 visible pixels land where the whole mapping would put them.
    page_stretch_copy(*s, {-2, 0, 4, 1}, *d, {0, 0, 8, 1});
    // The scale is 8 / 4 = 2, so source x -2 and -1 own destination 0 to 3, which stay undrawn.
    // Pixels 8 and 9 lie past the destination rect.
    EXPECT_EQ(source_columns(*d, 0), (std::vector<int>{-1, -1, -1, -1, 0, 0, 1, 1, -1, -1}));
    held_page e = new_page(10, 1, 32);
    // Destination cut on the left: the right half of the mapping stays.
    page_stretch_copy(*s, {0, 0, 4, 1}, *e, {-4, 0, 8, 1});
    // Destination pixel 0 is number 4 of the whole mapping, and 4 / 2 gives source 2.
    EXPECT_EQ(source_columns(*e, 0), (std::vector<int>{2, 2, 3, 3, -1, -1, -1, -1, -1, -1}));
}

TEST(page_stretch_copy, depths) {
    held_page s8 = new_page(2, 1, 8), d32 = new_page(4, 1, 32), d8 = new_page(4, 1, 8);
    s8->palette[5] = {1, 2, 3, 4};
    page_row(*s8, 0)[0] = 5;
    page_row(*s8, 0)[1] = 6;
    page_stretch_copy(*s8, {0, 0, 2, 1}, *d32, {0, 0, 4, 1});
    // Doubling gives the picks 0, 0, 1, 1, so destination pixel 1 shows index 5 through the
    // palette.
    EXPECT_EQ(pixel32(*d32, 1, 0), 0x04030201u);  // all four bytes of the palette entry
    page_stretch_copy(*s8, {0, 0, 2, 1}, *d8, {0, 0, 4, 1});
    // Between 8-bit pages the index itself is copied, with no palette lookup: pixel 3 takes source
    // 1, index 6.
    EXPECT_EQ(pixel8(*d8, 3, 0), 6);
    held_page s32 = numbered(2, 1);
    // d8 still holds the 5 from the copy before. A refused copy must leave it, whereas taking the
    // low byte of a numbered pixel would put 1 there.
    page_stretch_copy(*s32, {0, 0, 2, 1}, *d8, {0, 0, 4, 1});  // 32 -> 8: nothing
    EXPECT_EQ(pixel8(*d8, 0, 0), 5);
}

// Rects of every kind, far outside included: nothing is read or written outside the pages, and
// sizes below 1 draw nothing.
TEST(page_scaled_copies, survive_hostile_rects) {
    std::mt19937 rng(5);
    const int32_t extremes[] = {INT32_MIN, -100000, -7, -1, 0, 1, 3, 9, 100000, INT32_MAX};
    std::uniform_int_distribution<int> pick(0, 9), small(-12, 24);
    // About half the values are extremes and half lie near the page, so sums such as x + w can
    // pass the 32-bit range in one trial and overhang by a few pixels in another. pick must cover
    // the ten extremes by index.
    auto value = [&] { return rng() % 2 ? extremes[pick(rng)] : small(rng); };
    held_page s = numbered(13, 9), d = new_page(11, 7, 32), s8 = new_page(13, 9, 8);
    // No result is compared here: the loop fails only if a call crashes or a memory checker stops
    // it. The fixed seed makes such a trial repeatable.
    for (int trial = 0; trial < 3000; ++trial) {
        page_rect sr{value(), value(), value(), value()}, dr{value(), value(), value(), value()};
        page_stretch_copy(*s, sr, *d, dr);
        page_half_copy(*s, sr, *d, dr);
        page_stretch_copy(*s8, sr, *d, dr);
        // The remainder keeps the angle within -399 to 399 degrees, which includes negative turns
        // and turns beyond 360.
        page_rotate_scale_copy(*s, sr, *d, dr, double(value() % 400), 0.7, 1.3);
        HQGrpModifyCopy(*s, sr, *d, dr, 1.5, 0.6);
        HQGrpModifyCopy(*s, sr, *d, dr, 1.0, 1.0);
    }
    // d has been drawn on by now, so a fresh zeroed page is needed to show that nothing was
    // written. Each empty rect is tried as source and as destination.
    held_page untouched = new_page(11, 7, 32);
    for (page_rect empty : {page_rect{0, 0, 0, 5}, page_rect{0, 0, 5, 0}, page_rect{0, 0, -3, 5}}) {
        page_stretch_copy(*s, empty, *untouched, {0, 0, 5, 5});
        page_stretch_copy(*s, {0, 0, 5, 5}, *untouched, empty);
    }
    EXPECT_EQ(pixels_of(*untouched), std::vector<uint8_t>(11 * 7 * 4, 0));
}

// ---- page_half_copy -------------------------------------------------------------------------------

TEST(page_half_copy, averages_two_by_two_within_the_pages) {
    held_page s = new_page(6, 2, 32), d = new_page(3, 1, 32);
    for (int32_t x = 0; x < 6; ++x) {
        // The top byte is 0xFF in the source and 0x77 in the destination, so the expected 0x77
        // shows that halving leaves the destination's own top byte alone.
        set_pixel32(*s, x, 0, 0xFF000000u | uint32_t(x * 10) << 16 | uint32_t(x) << 8 | 0x03);
        set_pixel32(*s, x, 1, 0xFF000000u | uint32_t(x * 20) << 16 | uint32_t(x) << 8 | 0x04);
    }
    for (int32_t x = 0; x < 3; ++x) set_pixel32(*d, x, 0, 0x77000000u);
    // The caller's rect starts left of the page: pixel j = 0 has no destination, j = 1, 2 do.
    page_half_copy(*s, {0, 0, 6, 2}, *d, {-1, 0, 3, 1});
    // The mean is truncated for each colour byte. For j = 1 the source columns are 2 and 3: (20 +
    // 30 + 40 + 60) / 4 = 37, (2 + 3 + 2 + 3) / 4 = 2 and (3 + 3 + 4 + 4) / 4 = 3, so the pixel is
    // 0x77250203.
    auto mean = [](int a, int b, int c, int e) { return uint32_t((a + b + c + e) / 4); };
    for (int32_t j = 1; j < 3; ++j) {
        const int x = 2 * j;
        const uint32_t want = 0x77000000u | mean(10 * x, 10 * (x + 1), 20 * x, 20 * (x + 1)) << 16 |
                              mean(x, x + 1, x, x + 1) << 8 | mean(3, 3, 4, 4);
        EXPECT_EQ(pixel32(*d, j - 1, 0), want) << j;
    }
    EXPECT_EQ(pixel32(*d, 2, 0), 0x77000000u);  // j = 3 would read source pixels 6 and 7
}

// ---- page_rotate_scale_copy -----------------------------------------------------------------------

TEST(page_rotate_scale_copy, tiny_scales_draw_nothing) {
    struct row {
        double scale;
        bool draws;
    };
    // The limit goes by magnitude and includes 0.002 itself. At 0.0021 one destination step covers
    // about 476 source pixels, so only the destination pixel at the centre can hit the 9 x 9
    // source, and the page counts as drawn through that one.
    const row rows[] = {{0.002, false}, {-0.0015, false}, {-0.002, false}, {0.0021, true}, {-0.0021, true}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.scale);
        held_page s = numbered(9, 9), d = new_page(9, 9, 32);
        page_rotate_scale_copy(*s, {0, 0, 9, 9}, *d, {0, 0, 9, 9}, 30, r.scale, r.scale);
        EXPECT_EQ(pixels_of(*d) != std::vector<uint8_t>(9 * 9 * 4, 0), r.draws);
    }
    held_page s = numbered(3, 3), d8 = new_page(3, 3, 8);
    // Angle 30 and angle 0 are tried separately because a whole turn at scale one is drawn as a
    // plain copy, and the depth check has to hold in both cases.
    page_rotate_scale_copy(*s, {0, 0, 3, 3}, *d8, {0, 0, 3, 3}, 30, 1, 1);  // 32 -> 8
    page_rotate_scale_copy(*s, {0, 0, 3, 3}, *d8, {0, 0, 3, 3}, 0, 1, 1);
    EXPECT_EQ(pixels_of(*d8), std::vector<uint8_t>(9, 0));
}

TEST(page_rotate_scale_copy, whole_turns_at_scale_one_are_centred_copies) {
    for (double angle : {720.0, 360.0004, -360.0, 0.0}) {
        SCOPED_TRACE(angle);
        held_page s = numbered(3, 2), d = new_page(7, 6, 32), want = new_page(7, 6, 32);
        page_rotate_scale_copy(*s, {0, 0, 3, 2}, *d, {0, 0, 7, 6}, angle, 1, 1);
        // The leftovers are 7 - 3 = 4 and 6 - 2 = 4, so the copy lands at (5 / 2, 5 / 2) = (2, 2).
        // The destination's width and height can be 0 because the size comes from the source rect.
        page_copy(*s, {0, 0, 3, 2}, *want, {(7 - 3 + 1) / 2, (6 - 2 + 1) / 2, 0, 0});
        EXPECT_EQ(pixels_of(*d), pixels_of(*want));
    }
}

TEST(page_rotate_scale_copy, whole_turns_at_other_scales_are_hq_copies) {
    std::mt19937 rng(3);
    held_page s = new_page(20, 12, 32), d = new_page(30, 30, 32), want = new_page(30, 30, 32);
    fill_random(*s, rng);
    // 1080 degrees is three turns, so no rotation is left and the result must be exactly what
    // HQGrpModifyCopy draws with the same rects and scales.
    page_rotate_scale_copy(*s, {0, 0, 20, 12}, *d, {0, 0, 30, 30}, 1080, 1.5, 2.0);
    HQGrpModifyCopy(*s, {0, 0, 20, 12}, *want, {0, 0, 30, 30}, 1.5, 2.0);
    EXPECT_EQ(pixels_of(*d), pixels_of(*want));
}

TEST(page_rotate_scale_copy, quarter_turn_of_a_3x3_page) {
    // Steps at -90 degrees: along a row the source y falls by one pixel, down the rows its x grows by
    // one; the centres (1, 1) meet, so destination (k, r) shows source (r, 2 - k).
    held_page s = numbered(3, 3), d = new_page(3, 3, 32);
    page_rotate_scale_copy(*s, {0, 0, 3, 3}, *d, {0, 0, 3, 3}, 90, 1, 1);
    // Destination (0, 0) must be source (0, 2), 0x00020001. A turn the other way would show source
    // (2, 0), 0x00000201, and fail.
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(pixel32(*d, k, r), pixel32(*s, r, 2 - k)) << k << "," << r;
}

TEST(page_rotate_scale_copy, negative_scale_mirrors) {
    held_page s = numbered(4, 1), d = new_page(4, 1, 32);
    // The turn is zero but the scale is not one, so this is no plain copy. With both centres at 2,
    // destination k samples source 2 - (k - 2) = 4 - k, giving 4, 3, 2, 1.
    page_rotate_scale_copy(*s, {0, 0, 4, 1}, *d, {0, 0, 4, 1}, 0, -1, 1);
    // The first pixel samples source x 4, just outside; the rest run backwards.
    EXPECT_EQ(source_columns(*d, 0), (std::vector<int>{-1, 3, 2, 1}));
}

TEST(page_rotate_scale_copy, alfapages_follow_the_pixels) {
    held_page s = numbered(3, 3), d = new_page(3, 3, 32), sa = new_page(3, 3, 8), da = new_page(3, 3, 8);
    // The values run from 1 to 23 with no repeats, and none equals the 0xEE put in da, so a byte
    // that is misplaced or not written shows up.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) page_row(*sa, y)[x] = uint8_t(10 * y + x + 1);
    for (int32_t y = 0; y < 3; ++y) std::memset(page_row(*da, y), 0xEE, 3);
    s->alfapage = sa.id;
    d->alfapage = da.id;
    page_rotate_scale_copy(*s, {0, 0, 3, 3}, *d, {0, 0, 3, 3}, 90, 1, 1);
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(pixel8(*da, k, r), pixel8(*sa, r, 2 - k));

    // Only the destination has one: drawn pixels become opaque; unrotated, the whole rect does.
    s->alfapage = 0;
    for (int32_t y = 0; y < 3; ++y) std::memset(page_row(*da, y), 0xEE, 3);
    // Only a 1 x 1 source is drawn into the 3 x 3 rect, yet all nine bytes must go from 0xEE to 0,
    // the opaque value.
    page_rotate_scale_copy(*s, {0, 0, 1, 1}, *d, {0, 0, 3, 3}, 360, 1, 1);
    EXPECT_EQ(pixels_of(*da), std::vector<uint8_t>(9, 0));
}

// ---- HQGrpModifyCopy ------------------------------------------------------------------------------

// The plain form: every destination pixel from the formulas, the fourth byte interpolated like the
// colour bytes.
void ref_hq(const page& s, page_rect sr, page& d, page_rect dr, double scale_x, double scale_y) {
    // Written as !(scale > 0) so that NaN is refused too; a test for scale <= 0 would let it
    // through.
    if (s.bits != d.bits || (s.bits != 8 && s.bits != 32) || !(scale_x > 0) || !(scale_y > 0)) return;
    // Steps are source pixels per destination pixel with 14 fraction bits, truncated: scale 0.5
    // gives 32768 (two pixels), scale 1.5 gives 10922.
    const int64_t bx = int64_t(16384 / scale_x), by = int64_t(16384 / scale_y);
    // The centres must be taken before clip_rect changes the rects in place, or cutting an edge
    // would shift the picture.
    const int64_t scx = sr.x + sr.w / 2, scy = sr.y + sr.h / 2, dcx = dr.x + dr.w / 2, dcy = dr.y + dr.h / 2;
    if (clip_rect(s, sr) || clip_rect(d, dr)) return;
    // Source position of the first destination column left after clipping. The two centres are
    // matched, and bx / 2 - 8192 moves from pixel corners to pixel centres. At scale 0.5 that is
    // 16384 - 8192 = 8192, half a pixel, so two neighbours are averaged equally.
    int64_t x0 = scx * 16384 - (dcx - dr.x) * bx + bx / 2 - 8192;
    int64_t y0 = scy * 16384 - (dcy - dr.y) * by + by / 2 - 8192;
    // The loops below drop columns and rows until each sample and its right or lower neighbour lie
    // inside the clipped source. The upper limit is strict: in a source 4 wide from x 0, positions
    // run to 3 x 16384 - 1 = 49151, and one exactly on column 3 is dropped. first_x and first_y
    // move with the start so that the remaining pixels keep their places.
    int64_t first_x = dr.x, n = dr.w, first_y = dr.y, m = dr.h;
    while (n > 0 && x0 < sr.x * int64_t(16384)) x0 += bx, ++first_x, --n;
    while (n > 0 && x0 + bx * (n - 1) >= (sr.x + sr.w - 1) * int64_t(16384)) --n;
    while (m > 0 && y0 < sr.y * int64_t(16384)) y0 += by, ++first_y, --m;
    while (m > 0 && y0 + by * (m - 1) >= (sr.y + sr.h - 1) * int64_t(16384)) --m;
    const int bytes = page_pixel_bytes(s);
    for (int64_t r = 0; r < m; ++r) {
        const int64_t y = y0 + r * by, row = y >> 14;
        // The top 8 of the 14 fraction bits: half a pixel, 8192, gives 128. y is not negative
        // here, since samples above the source were dropped.
        const int w = int((y / 64) & 255);
        for (int64_t k = 0; k < n; ++k) {
            const int64_t x = x0 + k * bx, ix = x >> 14, f = x & 16383;
            for (int c = 0; c < bytes; ++c) {
                auto sample = [&](int64_t yy) {
                    const uint8_t* p = page_row(s, int32_t(yy));
                    // At this step x0 is a whole number of pixels, so f is 0 and blending would
                    // return the same byte.
                    if (bx == 16384) return int(p[ix * bytes + c]);
                    return int((p[ix * bytes + c] * (16384 - f) + p[(ix + 1) * bytes + c] * f) / 16384);
                };
                // The weights add up to 257, not 256. The result still fits a byte, as 255 x 257 /
                // 256 truncates to 255, and two equal rows keep their value. At w = 0 the lower
                // row adds less than 1 and vanishes: (100 x 256 + 200) / 256 = 100.
                page_row(d, int32_t(first_y + r))[(first_x + k) * bytes + c] =
                    uint8_t((sample(row) * (256 - w) + sample(row + 1) * (w + 1)) / 256);
            }
        }
    }
}

// Forces a worker count for one scope. A failing ASSERT_EQ leaves the test at once, and the
// destructor still sets the count back to 0, so later tests do not inherit it.
struct workers_forced {
    explicit workers_forced(int n) { hq_force_workers(n); }
    ~workers_forced() { hq_force_workers(0); }
};

TEST(HQGrpModifyCopy, matches_the_formulas_with_any_number_of_workers) {
    std::mt19937 rng(2024);
    const double scales[] = {0.5, 1.0, 1.7, 2.4, 0.33, 3.0, 1.0001, 0.999, 2.0, 0.75};
    std::uniform_int_distribution<int> width(2, 70), height(2, 140), offset(-20, 20);
    for (int trial = 0; trial < 60; ++trial) {
        // One trial in three uses 8 bits. Over 60 trials each scale pair comes up six times, four
        // at 32 bits and two at 8.
        const int bits = trial % 3 == 2 ? 8 : 32;
        const int sw = width(rng), sh = height(rng), dw = width(rng), dh = height(rng);
        held_page s = new_page(sw, sh, bits);
        fill_random(*s, rng);
        // 7 has no common factor with 10, so scale_y also runs through all ten scales, in another
        // order than scale_x: trial 0 takes 0.5 and 2.4.
        const double scale_x = scales[trial % 10], scale_y = scales[(trial * 7 + 3) % 10];
        // Sizes can fall to zero or below, as with sw = 2 and offset -20; then both sides must
        // leave the destination as it was.
        const page_rect sr{offset(rng) / 4, offset(rng) / 4, sw + offset(rng), sh + offset(rng)};
        const page_rect dr{offset(rng), offset(rng), dw + offset(rng), dh + offset(rng)};
        SCOPED_TRACE(testing::Message() << "trial " << trial << " " << bits << " bits, " << sw << "x" << sh << " -> "
                                        << dw << "x" << dh << " scale " << scale_x << " x " << scale_y);
        held_page want = new_page(dw, dh, bits);
        fill_random(*want, rng);
        // Copied before ref_hq draws, so that each run starts from the same pixels. Their random
        // content makes a stray write outside the drawn area show up as well.
        held_page start(page_duplicate(*want, 0));
        ref_hq(*s, sr, *want, dr, scale_x, scale_y);
        for (int workers : {1, 2, 4, 8}) {
            SCOPED_TRACE(testing::Message() << workers << " workers");
            workers_forced forced(workers);
            held_page d(page_duplicate(*start, 0));
            HQGrpModifyCopy(*s, sr, *d, dr, scale_x, scale_y);
            ASSERT_EQ(pixels_of(*d), pixels_of(*want));
        }
    }
}

TEST(HQGrpModifyCopy, step_two_kernels_match_the_table_driven_loop) {
    // Half size and near it (the same whole step of two pixels), on odd sizes and offsets so that every
    // vector tail and both clipped edges occur; each kernel against the formulas and the plain loop.
    std::mt19937 rng(77);
    std::uniform_int_distribution<int> offset(-5, 5);
    const hq_kernel kernels[] = {hq_kernel::table, hq_kernel::sse2, hq_kernel::avx2, hq_kernel::automatic};
    for (int32_t sw = 1; sw <= 41; sw += 2) {
        const int32_t sh = 3 + sw % 7 * 2, dw = sw / 2 + 3, dh = sh / 2 + 1;
        // 16384 / 0.49999 = 32768.66 truncates to 32768, the same step as for 0.5. As sw is odd,
        // sw % 4 is 1 or 3 and scale_y alternates between 0.5 and 1.3.
        const double scale_x = sw % 3 == 0 ? 0.49999 : 0.5, scale_y = sw % 4 == 1 ? 0.5 : 1.3;
        held_page s = new_page(sw, sh, 32);
        fill_random(*s, rng);
        const page_rect sr{offset(rng) / 3, offset(rng) / 3, sw + offset(rng), sh};
        const page_rect dr{offset(rng), offset(rng) / 2, dw + offset(rng), dh};
        SCOPED_TRACE(testing::Message() << sw << "x" << sh << " -> " << dw << "x" << dh << " scale " << scale_x);
        held_page start = new_page(dw, dh, 32);
        fill_random(*start, rng);
        held_page want(page_duplicate(*start, 0));
        ref_hq(*s, sr, *want, dr, scale_x, scale_y);
        for (hq_kernel kernel : kernels) {
            // Kernels that are not available are skipped, so the set compared depends on the
            // machine.
            if (!hq_kernel_available(kernel)) continue;
            SCOPED_TRACE(testing::Message() << "kernel " << int(kernel));
            hq_force_kernel(kernel);
            held_page d(page_duplicate(*start, 0));
            HQGrpModifyCopy(*s, sr, *d, dr, scale_x, scale_y);
            // The choice goes back to automatic before the comparison, because a failing ASSERT_EQ
            // returns from the test at once.
            hq_force_kernel(hq_kernel::automatic);
            ASSERT_EQ(pixels_of(*d), pixels_of(*want));
        }
    }
}

TEST(HQGrpModifyCopy, a_large_enlargement_splits_identically) {
    std::mt19937 rng(1);
    held_page s = new_page(160, 120, 32);
    fill_random(*s, rng);
    held_page one = new_page(384, 216, 32);
    {
        workers_forced forced(1);
        HQGrpModifyCopy(*s, {0, 0, 160, 120}, *one, {0, 0, 384, 216}, 2.4, 1.8);
    }
    // The reference is the one-worker page, not ref_hq, so this checks the split alone. 7 does not
    // divide 216 rows, which brings in uneven shares.
    for (int workers : {2, 4, 8, 3, 7}) {
        workers_forced forced(workers);
        held_page d = new_page(384, 216, 32);
        HQGrpModifyCopy(*s, {0, 0, 160, 120}, *d, {0, 0, 384, 216}, 2.4, 1.8);
        EXPECT_EQ(pixels_of(*d), pixels_of(*one)) << workers;
    }
}

TEST(HQGrpModifyCopy, worker_count_rule) {
    struct row {
        int rows, processors, workers;
    };
    // The table fits this rule: one worker below 100 rows, otherwise the largest power of two not
    // above the processor count, at most 8. So 7 processors give 4 and 64 give 8.
    const row rows[] = {{99, 16, 1}, {100, 4, 4}, {100, 8, 8}, {100, 7, 4},
                        {500, 3, 2}, {500, 2, 2}, {500, 1, 1}, {100, 64, 8}};
    for (const row& r : rows)
        EXPECT_EQ(hq_worker_count(r.rows, r.processors), r.workers) << r.rows << " " << r.processors;
}

TEST(HQGrpModifyCopy, refuses_bad_scales_and_depths) {
    held_page s = numbered(8, 8), d = new_page(8, 8, 32), d8 = new_page(8, 8, 8);
    // 1e-9 is positive, but its step of 16384 / 1e-9 = 1.6e13 is far beyond 32 bits. Each value is
    // tried on both axes, and one check at the end covers all these calls.
    for (double scale : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1e-9}) {
        HQGrpModifyCopy(*s, {0, 0, 8, 8}, *d, {0, 0, 8, 8}, scale, 1);
        HQGrpModifyCopy(*s, {0, 0, 8, 8}, *d, {0, 0, 8, 8}, 1, scale);
    }
    HQGrpModifyCopy(*s, {0, 0, 8, 8}, *d8, {0, 0, 8, 8}, 1, 1);
    EXPECT_EQ(pixels_of(*d), std::vector<uint8_t>(8 * 8 * 4, 0));
    EXPECT_EQ(pixels_of(*d8), std::vector<uint8_t>(8 * 8, 0));
}

TEST(HQGrpModifyCopy, within_one_page_reads_the_untouched_source) {
    std::mt19937 rng(8);
    held_page p = new_page(40, 120, 32);
    fill_random(*p, rng);
    // ref_hq reads from an unchanged copy, since the shifted rects overlap and drawing in place
    // would read rows already overwritten. With four workers, one could also write rows that
    // another has still to read.
    held_page original(page_duplicate(*p, 0)), want(page_duplicate(*p, 0));
    ref_hq(*original, {0, 0, 40, 120}, *want, {5, 3, 40, 120}, 1.3, 1.1);
    workers_forced forced(4);
    HQGrpModifyCopy(*p, {0, 0, 40, 120}, *p, {5, 3, 40, 120}, 1.3, 1.1);
    EXPECT_EQ(pixels_of(*p), pixels_of(*want));
}

TEST(HQGrpModifyCopy, scale_one_blends_rows_directly) {
    // Bx = 16384: the samples land on whole source columns; the centre offset puts row weights at 0.
    held_page s = numbered(5, 5), d = new_page(5, 5, 32);
    HQGrpModifyCopy(*s, {0, 0, 5, 5}, *d, {0, 0, 5, 5}, 1, 1);
    // X0 = 2 x 16384 - 2 x 16384 + 8192 - 8192 = 0; the last column (x 4) has no right neighbour.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(pixel32(*d, x, y), pixel32(*s, x, y)) << x << "," << y;
    // Column 4 sits at 4 x 16384, which is not below (5 - 1) x 16384, so it is dropped although
    // its neighbour would have no weight. Row 4 goes the same way.
    EXPECT_EQ(pixel32(*d, 4, 0), 0u);
    EXPECT_EQ(pixel32(*d, 0, 4), 0u);
}

}  // namespace

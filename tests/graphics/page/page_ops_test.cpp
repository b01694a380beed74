/*
 * Checks the page operations against slow scalar models, then against pixels worked out by hand.
 * The random tests build seeded pages with make_pair, run a ref_ function on a duplicate of the
 * destination and the real operation on the original, then compare the pixel bytes. The models
 * share each_pixel, which clips the rects first, so a model only states the arithmetic for one
 * pixel. The later tests use pages of a few pixels to pin down thresholds, fourth bytes,
 * alfapages, overlap and invalidation. The order matters in the random tests: duplicates must be
 * taken before the real operation writes.
 */
#include "graphics/page/page_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <span>
#include <vector>

#include "graphics/sprite/sprite.h"
#include "tests/graphics/page/page_fixture.h"

namespace {

// ---- Plain scalar forms of every formula, written pixel by pixel from the clipped rects ----------

using pixel_fn = std::function<void(const page& s, int32_t sx, int32_t sy, page& d, int32_t dx, int32_t dy)>;

// Runs fn over the clipped pair in the order a reader of the untouched source would see.
void each_pixel(const page& s, page_rect sr, page& d, page_rect dr, const pixel_fn& fn) {
    // Both rects are by-value copies, so clipping changes nothing for the caller. A true result
    // means no pixel is left and fn is not called. Afterwards only the source rect's size drives
    // the loops; the destination rect supplies just its position.
    if (clip_copy_rects(s, sr, d, dr)) return;
    for (int32_t y = 0; y < sr.h; ++y)
        for (int32_t x = 0; x < sr.w; ++x) fn(s, sr.x + x, sr.y + y, d, dr.x + x, dr.y + y);
}

// Address of the first byte of a pixel. Neither coordinate is checked, so callers pass positions
// that are already clipped; on a 32-bit page x = 2 lies 8 bytes into the row.
uint8_t* at(page& p, int32_t x, int32_t y) { return page_row(p, y) + x * page_pixel_bytes(p); }
const uint8_t* at(const page& p, int32_t x, int32_t y) { return page_row(p, y) + x * page_pixel_bytes(p); }

int clamp255(int level) { return std::clamp(level, 0, 255); }

// The level is the weight of the destination. The weights 256 - L and L + 1 add up to 257, so the
// largest sum, 255 * 257 = 65535, still shifts down to 255. With L = 127, s = 200 and d = 100 the
// result is (200 * 129 + 100 * 128) >> 8 = 150.
void ref_blend_copy(const page& s, page_rect sr, page& d, page_rect dr, int level) {
    const int L = clamp255(level);
    each_pixel(s, sr, d, dr, [&](const page& s, int32_t sx, int32_t sy, page& d, int32_t dx, int32_t dy) {
        const uint8_t* sp = at(s, sx, sy);
        uint8_t* dp = at(d, dx, dy);
        // Palette colours going to a 32-bit page round differently: each product is shifted before
        // the addition. With L = 127 and both values 1 this gives 0 + 0 = 0, where the joint shift
        // below gives 257 >> 8 = 1. The fourth byte of the destination is left as it was.
        if (s.bits == 8 && d.bits == 32) {
            const palette_entry& p = s.palette[sp[0]];
            const uint8_t c[3] = {p.blue, p.green, p.red};
            for (int k = 0; k < 3; ++k) dp[k] = uint8_t(((dp[k] * (L + 1)) >> 8) + ((c[k] * (256 - L)) >> 8));
        } else {
            // Source and destination must have the same depth here, since one byte count serves
            // both. On 8-bit pages the bytes themselves are blended, without a look at the
            // palette.
            for (int k = 0; k < page_pixel_bytes(s); ++k) dp[k] = uint8_t((sp[k] * (256 - L) + dp[k] * (L + 1)) >> 8);
        }
    });
}

// Needs a source alfapage, which is read without a check; the destination alfapage may be absent.
// A transparency byte of 0 means the source covers the destination, 255 that the destination
// stays.
void ref_alpha_copy(const page& s, page_rect sr, page& d, page_rect dr, int level) {
    const page* sa = page_alfapage(s);
    page* da = page_alfapage(d);
    // Only negative levels are raised to 0. Levels of 255 and more keep their value and fail the
    // test below, so they write no colour but still reach the alfapage step.
    const int L = std::max(level, 0);
    each_pixel(s, sr, d, dr, [&](const page& s, int32_t sx, int32_t sy, page& d, int32_t dx, int32_t dy) {
        const int a = pixel8(*sa, sx, sy);
        uint8_t* dp = at(d, dx, dy);
        if (L < 255) {
            // t is the destination's weight out of 257 and combines the pixel's transparency with
            // the level: a = 100 at level 153 gives t = 254, leaving the source a weight of 3.
            const int t = a + L + 1;
            if (s.bits == 32) {
                const uint8_t* sp = at(s, sx, sy);
                // Level 0 has its own limit. There a = 254 still blends with t = 255, while at a
                // higher level t = 255 already keeps the destination, as with a = 100 at level
                // 154.
                const bool skip = L == 0 ? a == 255 : t >= 255;
                // A straight copy happens only with a = 0 at level 0. At level 1 the same pixel
                // has t = 2 and goes through the blend, which includes the fourth byte.
                const bool whole = L == 0 && a == 0;
                if (whole)
                    std::memcpy(dp, sp, 4);
                else if (!skip)
                    for (int k = 0; k < 4; ++k) dp[k] = uint8_t((dp[k] * t + sp[k] * (257 - t)) >> 8);
            } else {
                const palette_entry& p = s.palette[*at(s, sx, sy)];
                const uint8_t c[4] = {p.blue, p.green, p.red, p.reserved};
                // An 8-bit source has wider limits than a 32-bit one: a = 254 is already skipped
                // at level 0, and t = 2 already copies. The copy writes all four palette bytes,
                // whereas the blend keeps the destination's fourth byte.
                const bool skip = L == 0 ? a >= 254 : t >= 255;
                const bool whole = L == 0 ? a <= 1 : t <= 2;
                if (whole)
                    std::memcpy(dp, c, 4);
                else if (!skip)
                    for (int k = 0; k < 3; ++k) dp[k] = uint8_t((c[k] * (257 - t) + dp[k] * t) >> 8);
            }
        }
        // Stands outside the level test, so the destination's transparency is scaled even where
        // its colour is kept. a = 255 leaves v unchanged and a = 0 makes it 0; v = 200 with a =
        // 127 becomes 100.
        if (da) {
            uint8_t& v = *at(*da, dx, dy);
            v = uint8_t((v * (a + 1)) >> 8);
        }
    });
}

// The mask works like a transparency: low values take the colour, high ones keep the destination.
// The fourth byte of the pixel is not written in either case.
void ref_mask_fill(const page& m, page_rect mr, page& d, page_rect dr, uint32_t colour) {
    page* da = page_alfapage(d);
    // Listed in the order of the pixel bytes, so bits 16-23 of the colour land in the first byte,
    // blue. The colour's top byte is dropped.
    const uint8_t c[3] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
    each_pixel(m, mr, d, dr, [&](const page& m, int32_t mx, int32_t my, page& d, int32_t dx, int32_t dy) {
        const int mv = pixel8(m, mx, my), t = mv + 1;
        uint8_t* dp = at(d, dx, dy);
        // Mask values 0 and 1 write the colour exactly, and 254 and 255 keep the destination.
        // Between them t = mv + 1 is the destination's weight out of 257.
        if (mv <= 1)
            for (int k = 0; k < 3; ++k) dp[k] = c[k];
        else if (mv < 254)
            for (int k = 0; k < 3; ++k) dp[k] = uint8_t((dp[k] * t + c[k] * (257 - t)) >> 8);
        // Runs for kept pixels too: at mask 254 the colour stays, yet a transparency of 200 drops
        // to (200 * 255) >> 8 = 199.
        if (da) {
            uint8_t& v = *at(*da, dx, dy);
            v = uint8_t((v * (mv + 1)) >> 8);
        }
    });
}

// Applies f to each byte of a pixel, the fourth included, for two pages of equal depth. The byte
// index k lets a formula treat the fourth byte differently, as ref_multiply does.
void ref_bytes(const page& s, page_rect sr, page& d, page_rect dr,
               const std::function<uint8_t(int s, int d, int k)>& f) {
    each_pixel(s, sr, d, dr, [&](const page& s, int32_t sx, int32_t sy, page& d, int32_t dx, int32_t dy) {
        const uint8_t* sp = at(s, sx, sy);
        uint8_t* dp = at(d, dx, dy);
        for (int k = 0; k < page_pixel_bytes(d); ++k) dp[k] = f(sp[k], dp[k], k);
    });
}

// Saturating add of the source scaled by 255 - L. Level 0 adds the source unscaled, because a
// factor of 255 would turn 255 into 254. A negative level is clamped to that factor and so does
// not equal level 0; above 255 the factor is 0 and nothing is added.
void ref_add(const page& s, page_rect sr, page& d, page_rect dr, int L) {
    if (L == 255) return;
    const int k = std::clamp(255 - L, 0, 255);
    ref_bytes(s, sr, d, dr, [&](int sv, int dv, int) {
        return uint8_t(L == 0 ? std::min(255, dv + sv) : std::min(255, dv + ((sv * k) >> 8)));
    });
}

// Mixes the brighter of the two bytes with the destination, L being the destination's weight out
// of 256. Level 0 is the plain maximum.
void ref_lighten(const page& s, page_rect sr, page& d, page_rect dr, int L) {
    if (L == 255) return;
    if (L == 0) {
        ref_bytes(s, sr, d, dr, [](int sv, int dv, int) { return uint8_t(std::max(dv, sv)); });
        return;
    }
    // Negative levels are clamped to 0 and then leave the page alone, so -1 is the opposite of
    // level 0, not the same. Levels above 255 become 256, which gives back the destination
    // exactly.
    const int l = std::clamp(L, 0, 256);
    if (l == 0) return;
    ref_bytes(s, sr, d, dr, [&](int sv, int dv, int) { return uint8_t(((256 - l) * std::max(dv, sv) + l * dv) >> 8); });
}

// Mixes the product with the destination, which has weight b out of 256. At level 255 b is 256 and
// nothing changes; at level 0 b is 1, so d = 64 with s = 128 gives (64 + 255 * 32) >> 8 = 32.
void ref_multiply(const page& s, page_rect sr, page& d, page_rect dr, int L) {
    // Widened to 64 bits before adding 1, so the largest int level cannot overflow ahead of the
    // clamp.
    const int b = int(std::clamp<int64_t>(int64_t(L) + 1, 1, 256));
    ref_bytes(s, sr, d, dr, [&](int sv, int dv, int k) {
        return k == 3 ? uint8_t(dv) : uint8_t((b * dv + (256 - b) * ((dv * (sv + 1)) >> 8)) >> 8);
    });
}

// The fill pixel by pixel: blue, green, red of the colour (an 8-bit page: its low byte); on 32-bit
// pages every row takes the fourth bytes of the rect's first row, which itself keeps them.
void ref_fill_rect(page& p, page_rect rect, uint32_t colour) {
    if (clip_rect(p, rect)) return;
    const uint8_t c[3] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
    for (int32_t y = 0; y < rect.h; ++y)
        for (int32_t x = rect.x; x < rect.x + rect.w; ++x) {
            uint8_t* d = at(p, x, rect.y + y);
            if (p.bits == 8) {
                d[0] = uint8_t(colour);
                continue;
            }
            for (int k = 0; k < 3; ++k) d[k] = c[k];
            // Rows are visited from the first one on and that row's fourth bytes keep their
            // values, so later rows read the originals. On the first row itself this assigns a
            // byte to itself.
            if (p.bits == 32) d[3] = at(p, x, rect.y)[3];
        }
}

// ---- Random pages: every fast path against its scalar form ---------------------------------------

struct random_pair {
    // Owns the pages for one trial. The two alfa members stay empty, with id 0, when the trial
    // runs without alfapages.
    held_page source, destination, source_alfa, destination_alfa;
    page_rect source_rect, destination_rect;
};

// Pages of odd sizes with random contents and palettes, alfapages, and rects that stick out of
// either page (the operations must clip them) or share the same page and rows.
void make_pair(std::mt19937& rng, int source_bits, int destination_bits, bool alfas, random_pair& out) {
    // The order of the draws is part of the test data: adding or moving one changes the pages and
    // rects of every later trial.
    std::uniform_int_distribution<int> size(1, 100), rows(1, 9);
    const int sw = size(rng), sh = rows(rng), dw = size(rng), dh = rows(rng);
    out.source = new_page(sw, sh, source_bits);
    out.destination = new_page(dw, dh, destination_bits);
    fill_random(*out.source, rng);
    fill_random(*out.destination, rng);
    if (source_bits == 8) fill_random_palette(*out.source, rng);
    if (alfas) {
        // Each alfapage has the size of its page, so coordinates clipped for the page are valid in
        // it as well. The page stores only the id; the pair keeps the alfapage alive.
        out.source_alfa = new_page(sw, sh, 8);
        out.destination_alfa = new_page(dw, dh, 8);
        fill_random_alfa(*out.source_alfa, rng);
        fill_random(*out.destination_alfa, rng);
        out.source->alfapage = out.source_alfa.id;
        out.destination->alfapage = out.destination_alfa.id;
    }
    // Starts range from before the page to just past its last pixel, so some rects are empty after
    // clipping. On a source 10 wide, x = 8 with width 12 leaves two columns at most.
    std::uniform_int_distribution<int> sx(-6, sw), sy(-3, sh), w(0, sw + 6), h(0, sh + 3), dx(-6, dw), dy(-3, dh);
    out.source_rect = {sx(rng), sy(rng), w(rng), h(rng)};
    // The size is 0 because the copying operations take the extent from the source rect.
    out.destination_rect = {dx(rng), dy(rng), 0, 0};
}

using two_page_op = std::function<void(const page&, page_rect, page&, page_rect, int)>;

// Runs op and its reference on equal copies of the destination (and its alfapage) and compares every
// byte of both pages.
void check_against_reference(const char* name, int source_bits, int destination_bits, bool alfas, const two_page_op& op,
                             const two_page_op& reference) {
    // Holds the levels next to each change of rule plus values outside 0 to 255. The 13 entries
    // are cycled by trial number, so 400 trials use each one at least 30 times.
    static const int levels[] = {0, 1, 2, 127, 128, 200, 253, 254, 255, 256, -1, -300, 1000};
    // A fixed seed, restarted for each operation, makes the trial number in a failure message
    // enough to find the same pages again with the same standard library.
    std::mt19937 rng(12345);
    for (int trial = 0; trial < 400; ++trial) {
        random_pair pair;
        make_pair(rng, source_bits, destination_bits, alfas, pair);
        const int level = levels[trial % std::size(levels)];
        SCOPED_TRACE(testing::Message() << name << " trial " << trial << " level " << level);
        held_page expected(page_duplicate(*pair.destination, 0));
        held_page expected_alfa;
        if (alfas) {
            expected_alfa = held_page(page_duplicate(*pair.destination_alfa, 0));
            // The reference needs an alfapage of its own. If both runs scaled the same one, it
            // would be multiplied twice and the comparison would mean nothing.
            expected->alfapage = expected_alfa.id;
        }
        // Both runs read the same source page, so neither may write to it. The reference goes
        // first, but the order is free because the destinations are separate pages.
        reference(*pair.source, pair.source_rect, *expected, pair.destination_rect, level);
        op(*pair.source, pair.source_rect, *pair.destination, pair.destination_rect, level);
        // A mismatch leaves only this helper: the remaining trials of the operation are dropped,
        // and the calling test goes on with the next operation. Row padding is not part of
        // pixels_of.
        ASSERT_EQ(pixels_of(*pair.destination), pixels_of(*expected));
        if (alfas) {
            ASSERT_EQ(pixels_of(*pair.destination_alfa), pixels_of(*expected_alfa));
        }
    }
}

TEST(page_blends_random, match_their_scalar_forms) {
    check_against_reference("blend 32", 32, 32, false, page_blend_copy, ref_blend_copy);
    check_against_reference("blend 8", 8, 8, false, page_blend_copy, ref_blend_copy);
    check_against_reference("blend 8->32", 8, 32, false, page_blend_copy, ref_blend_copy);
    check_against_reference("alpha 32", 32, 32, true, page_alpha_copy, ref_alpha_copy);
    check_against_reference("alpha 8->32", 8, 32, true, page_alpha_copy, ref_alpha_copy);
    check_against_reference("add", 32, 32, false, page_add_blend, ref_add);
    check_against_reference("lighten", 32, 32, false, page_lighten_blend, ref_lighten);
    check_against_reference("multiply", 32, 32, false, page_multiply_blend, ref_multiply);
    // A mask fill has no level, so the level is used to vary the colour: level 1 turns A0B0C0 into
    // A1B3C5. Both lambdas must derive it in the same way.
    check_against_reference(
        "mask fill", 8, 32, true,
        [](const page& m, page_rect mr, page& d, page_rect dr, int level) {
            page_mask_fill(m, mr, d, dr, 0x00A0B0C0u ^ uint32_t(level * 0x010305));
        },
        [](const page& m, page_rect mr, page& d, page_rect dr, int level) {
            ref_mask_fill(m, mr, d, dr, 0x00A0B0C0u ^ uint32_t(level * 0x010305));
        });
    // Scales each byte by s + 1 out of 256, so s = 255 keeps d exactly and s = 0 gives 0.
    check_against_reference(
        "alpha multiply", 8, 8, false,
        [](const page& s, page_rect sr, page& d, page_rect dr, int) { page_alpha_multiply(s, sr, d, dr); },
        [](const page& s, page_rect sr, page& d, page_rect dr, int) {
            ref_bytes(s, sr, d, dr, [](int sv, int dv, int) { return uint8_t((dv * (sv + 1)) >> 8); });
        });
    check_against_reference(
        "alpha screen", 8, 8, false,
        [](const page& s, page_rect sr, page& d, page_rect dr, int) { page_alpha_screen(s, sr, d, dr); },
        [](const page& s, page_rect sr, page& d, page_rect dr, int) {
            // Multiplies the inverses: s = 0 keeps d and s = 255 gives 255. With d = 100 and s =
            // 128 it is 255 - ((155 * 128) >> 8) = 178.
            ref_bytes(s, sr, d, dr,
                      [](int sv, int dv, int) { return uint8_t(255 - (((255 - dv) * (256 - sv)) >> 8)); });
        });
    check_against_reference(
        "copy 32", 32, 32, false,
        [](const page& s, page_rect sr, page& d, page_rect dr, int) { page_copy(s, sr, d, dr); },
        [](const page& s, page_rect sr, page& d, page_rect dr, int) {
            ref_bytes(s, sr, d, dr, [](int sv, int, int) { return uint8_t(sv); });
        });
}

// Within one page every operation reads the source as it was before the call, whatever the overlap.
TEST(page_blends_random, within_one_page_read_the_untouched_source) {
    std::mt19937 rng(99);
    for (int trial = 0; trial < 200; ++trial) {
        held_page p = new_page(23, 7, 32);
        fill_random(*p, rng);
        std::uniform_int_distribution<int> x(-3, 20), y(-2, 6), w(1, 23), h(1, 7);
        // Every third trial puts both rects on the same rows, where a row overlaps itself
        // sideways; the others can also overlap from row to row.
        page_rect sr{x(rng), y(rng), w(rng), h(rng)}, dr{x(rng), trial % 3 == 0 ? sr.y : y(rng), 0, 0};
        SCOPED_TRACE(trial);
        held_page original(page_duplicate(*p, 0));
        held_page expected(page_duplicate(*p, 0));
        // The model reads from a separate copy, so its own loop order cannot disturb the source.
        // The real call below gets the same page on both sides.
        ref_blend_copy(*original, sr, *expected, dr, 100);
        page_blend_copy(*p, sr, *p, dr, 100);
        ASSERT_EQ(pixels_of(*p), pixels_of(*expected));

        // Starts from the saved original, since the blend above has already changed p.
        held_page copied(page_duplicate(*original, 0));
        held_page expected_copy(page_duplicate(*original, 0));
        ref_bytes(*original, sr, *expected_copy, dr, [](int sv, int, int) { return uint8_t(sv); });
        page_copy(*copied, sr, *copied, dr);
        ASSERT_EQ(pixels_of(*copied), pixels_of(*expected_copy));
    }
}

// ---- Exact pixels on small pages ------------------------------------------------------------------

struct small_pages {
    // Single-pixel pages for tests with exact values. The source alfapage is attached and starts
    // at 0, which means opaque; the destination's exists but is attached only by the test that
    // needs it.
    held_page source = new_page(1, 1, 32);
    held_page destination = new_page(1, 1, 32);
    held_page source_alfa = new_page(1, 1, 8);
    held_page destination_alfa = new_page(1, 1, 8);
    small_pages(uint32_t s, uint32_t d) {
        set_pixel32(*source, 0, 0, s);
        set_pixel32(*destination, 0, 0, d);
        source->alfapage = source_alfa.id;
    }
    uint32_t result() const { return pixel32(*destination, 0, 0); }
};

constexpr page_rect one_pixel{0, 0, 1, 1};

TEST(page_alpha_copy, table_of_transparency_cases_from_a_32bit_source) {
    enum class outcome { whole, kept, blend };
    struct row {
        uint8_t a;
        int level;
        outcome want;
        int t;  // for blend
    };
    // Neighbouring rows enclose each threshold. A blending row carries its t: a = 100 at level 0
    // has t = 101, so the first byte becomes (40 * 101 + 16 * 156) >> 8 = 25.
    const row rows[] = {
        {0, 0, outcome::whole, 0},       {255, 0, outcome::kept, 0},
        {254, 0, outcome::blend, 255},  // still blends at level 0: (255 d + 2 s) >> 8
        {100, 0, outcome::blend, 101},   {0, 1, outcome::blend, 2},
        {100, 153, outcome::blend, 254}, {100, 154, outcome::kept, 0},  // t = 255 at a level: skipped
        {0, 255, outcome::kept, 0},      {0, 9999, outcome::kept, 0},
        {10, -7, outcome::blend, 11},  // a negative level counts as 0
    };
    // The bytes of the two pixels set below in memory order, lowest byte first, so the expectation
    // can be built by channel. The fourth byte is blended like the rest.
    const uint8_t s[4] = {0x10, 0xFA, 0xC8, 0x64}, d[4] = {0x28, 0x1E, 0x14, 0x0A};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "a " << int(r.a) << " level " << r.level);
        small_pages p(0x64C8FA10, 0x0A141E28);
        page_row(*p.source_alfa, 0)[0] = r.a;
        page_alpha_copy(*p.source, one_pixel, *p.destination, one_pixel, r.level);
        uint8_t want[4];
        for (int k = 0; k < 4; ++k) {
            want[k] = r.want == outcome::whole  ? s[k]
                      : r.want == outcome::kept ? d[k]
                                                : uint8_t((d[k] * r.t + s[k] * (257 - r.t)) >> 8);
        }
        uint32_t want_pixel;
        std::memcpy(&want_pixel, want, 4);
        EXPECT_EQ(p.result(), want_pixel);
    }
}

TEST(page_alpha_copy, eight_bit_source_edges) {
    held_page source = new_page(1, 1, 8), source_alfa = new_page(1, 1, 8), destination = new_page(1, 1, 32);
    source->alfapage = source_alfa.id;
    source->palette[7] = {200, 100, 50, 9};
    page_row(*source, 0)[0] = 7;
    struct row {
        uint8_t a;
        int level;
        uint32_t want;  // destination starts 0x80402010
    };
    auto blend = [](int t) {
        // Starts from the destination's fourth byte, 80, which a blend keeps. For t = 3 the first
        // byte is (200 * 254 + 16 * 3) >> 8 = 198.
        const int d[3] = {0x10, 0x20, 0x40}, p[3] = {200, 100, 50};
        uint32_t v = 0x80000000u;
        for (int k = 0; k < 3; ++k) v |= uint32_t((p[k] * (257 - t) + d[k] * t) >> 8) << (8 * k);
        return v;
    };
    const row rows[] = {
        {254, 0, 0x80402010},                      // skipped where a 32-bit source would still blend
        {1, 0, 0x093264C8},                        // all four palette bytes
        {2, 0, blend(3)},     {0, 1, 0x093264C8},  // t = 2 copies at a level too
        {1, 1, blend(3)},     {100, 153, blend(254)}, {100, 154, 0x80402010},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "a " << int(r.a) << " level " << r.level);
        // The page is reused for each row, so the pixel must be put back or a row would blend onto
        // the previous result.
        set_pixel32(*destination, 0, 0, 0x80402010);
        page_row(*source_alfa, 0)[0] = r.a;
        page_alpha_copy(*source, one_pixel, *destination, one_pixel, r.level);
        EXPECT_EQ(pixel32(*destination, 0, 0), r.want);
    }
}

TEST(page_alpha_copy, level_255_still_multiplies_the_destination_alfapage) {
    small_pages p(0x11223344, 0x55667788);
    page_row(*p.source_alfa, 0)[0] = 127;
    page_row(*p.destination_alfa, 0)[0] = 200;
    p.destination->alfapage = p.destination_alfa.id;
    page_alpha_copy(*p.source, one_pixel, *p.destination, one_pixel, 255);
    EXPECT_EQ(p.result(), 0x55667788u);
    EXPECT_EQ(pixel8(*p.destination_alfa, 0, 0), (200 * 128) >> 8);
}

TEST(page_alpha_copy, without_a_source_alfapage_does_nothing) {
    small_pages p(0x11223344, 0x55667788);
    // With the alfapage still attached, its byte of 0 would copy the source whole at level 0. An
    // unchanged destination therefore shows that the call did nothing.
    p.source->alfapage = 0;
    page_alpha_copy(*p.source, one_pixel, *p.destination, one_pixel, 0);
    EXPECT_EQ(p.result(), 0x55667788u);
}

TEST(page_draw_mode_blends, level_cases) {
    struct row {
        const char* name;
        void (*op)(const page&, page_rect, page&, page_rect, int32_t);
        int level;
        uint32_t source, destination, want;
    };
    // The multiply formula at level 0, where the destination keeps a weight of 1 out of 256. The
    // three channels come to 20, 7F and 10 in hex, and the destination's fourth byte 33 is kept.
    auto mul0 = [](int d, int s) { return (d + 255 * ((d * (s + 1)) >> 8)) >> 8; };
    const uint32_t multiplied =
        uint32_t(mul0(0x40, 0x80)) | uint32_t(mul0(0xFF, 0x7F)) << 8 | uint32_t(mul0(0x10, 0xFF)) << 16 | 0x33000000u;
    // The bytes are chosen so that a carry between channels would show: in the first row 80 + 90
    // in hex stops at FF and the byte above is not raised. At level 128 a source byte of 80 adds
    // (128 * 127) >> 8 = 63.
    const row rows[] = {
        {"add 0", page_add_blend, 0, 0x80FF1080, 0x90013090, 0xFFFF40FF},
        {"add 128", page_add_blend, 128, 0xFF000080, 0x01000010,
         uint32_t(1 + ((255 * 127) >> 8)) << 24 | uint32_t(0x10 + ((0x80 * 127) >> 8))},
        {"add 255", page_add_blend, 255, 0xFFFFFFFF, 0x01020304, 0x01020304},
        {"add 300", page_add_blend, 300, 0xFFFFFFFF, 0x01020304, 0x01020304},
        {"lighten 0", page_lighten_blend, 0, 0x10FF2030, 0x20103020, 0x20FF3030},
        {"lighten 255", page_lighten_blend, 255, 0xFFFFFFFF, 0x01020304, 0x01020304},
        {"lighten -1", page_lighten_blend, -1, 0xFFFFFFFF, 0x01020304, 0x01020304},
        {"lighten 64", page_lighten_blend, 64, 0x000000FF, 0x00000001, uint32_t((192 * 255 + 64 * 1) >> 8)},
        {"multiply 255", page_multiply_blend, 255, 0x00000000, 0xFFFFFFFF, 0xFFFFFFFF},
        {"multiply 0", page_multiply_blend, 0, 0x99FF7F80, 0x3310FF40, multiplied},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        small_pages p(r.source, r.destination);
        r.op(*p.source, one_pixel, *p.destination, one_pixel, r.level);
        EXPECT_EQ(p.result(), r.want);
    }
}

TEST(page_copy, depth_pairs) {
    held_page p8 = new_page(2, 1, 8), p32 = new_page(2, 1, 32);
    p8->palette[3] = {1, 2, 3, 4};
    page_row(*p8, 0)[0] = 3;
    page_row(*p8, 0)[1] = 3;
    set_pixel32(*p32, 0, 0, 0xAABBCCDD);
    set_pixel32(*p32, 1, 0, 0xEEBBCCDD);
    // Goes through the palette and writes three bytes only. It hits pixel 1, so pixel 0 is still
    // intact for the copy back, which takes just the red byte.
    page_copy(*p8, {0, 0, 1, 1}, *p32, {1, 0, 0, 0});
    EXPECT_EQ(pixel32(*p32, 1, 0), 0xEE030201u);  // the fourth byte stays
    page_copy(*p32, {0, 0, 1, 1}, *p8, {1, 0, 0, 0});
    EXPECT_EQ(pixel8(*p8, 1, 0), 0xBB);  // red
}

TEST(page_copy, shifted_within_one_page_keeps_the_picture) {
    held_page p = new_page(5, 4, 8);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x) page_row(*p, y)[x] = uint8_t(10 * y + x);
    // Copying from the top would overwrite row 1 before it is read and spread row 0 down the page;
    // row 3 must hold the old row 2, 20 to 24.
    page_copy(*p, {0, 0, 5, 3}, *p, {0, 1, 0, 0});  // one row down: bottom to top
    for (int32_t x = 0; x < 5; ++x) {
        EXPECT_EQ(pixel8(*p, x, 1), x);
        EXPECT_EQ(pixel8(*p, x, 3), 20 + x);
    }
    // Row 3 goes from 20 21 22 23 24 to 20 20 21 22 23. A bytewise copy from the left would repeat
    // 20 to the end, which the check of the last pixel catches.
    page_copy(*p, {0, 0, 4, 4}, *p, {1, 0, 0, 0});  // same rows: an overlap-safe move
    EXPECT_EQ(pixel8(*p, 1, 3), 20);
    EXPECT_EQ(pixel8(*p, 4, 3), 23);
    EXPECT_EQ(pixel8(*p, 0, 3), 20);
}

TEST(page_swap, exchanges_rects_and_refuses_mixed_depths) {
    held_page a = new_page(2, 2, 32), b = new_page(3, 2, 32), c = new_page(2, 2, 8);
    set_pixel32(*a, 1, 1, 0x11111111);
    set_pixel32(*b, 2, 0, 0x22222222);
    // As with the copies, the second rect gives only a position and the size comes from the first.
    page_swap(*a, {1, 1, 1, 1}, *b, {2, 0, 0, 0});
    EXPECT_EQ(pixel32(*a, 1, 1), 0x22222222u);
    EXPECT_EQ(pixel32(*b, 2, 0), 0x11111111u);
    page_row(*c, 0)[0] = 9;
    page_swap(*a, {0, 0, 1, 1}, *c, {0, 0, 0, 0});
    EXPECT_EQ(pixel8(*c, 0, 0), 9);
}

TEST(page_map, maps_the_common_area) {
    // The source is wider and the destination taller, so the common area is 2 x 2 and row 2 of the
    // destination must keep its 77.
    held_page s = new_page(3, 2, 8), d = new_page(2, 3, 8);
    std::array<uint8_t, 256> table;
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(255 - i);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) page_row(*s, y)[x] = uint8_t(y * 3 + x);
    page_row(*d, 2)[0] = 77;
    page_map(*s, *d, table);
    EXPECT_EQ(pixel8(*d, 1, 1), 255 - 4);
    EXPECT_EQ(pixel8(*d, 0, 2), 77);  // below the source
    held_page mapped(page_map_create(*s, table));
    ASSERT_TRUE(mapped.get());
    EXPECT_EQ(mapped->keep, 0);
    EXPECT_EQ(mapped->width, 3);
    EXPECT_EQ(pixel8(*mapped, 2, 1), 255 - 5);
    // The table would map 9 to 246, so a red of 9 shows that it was applied to the pixels and not
    // to the palette.
    EXPECT_EQ(mapped->palette[9].red, 9);
}

// A grid on a page, as a sprite drawing there would make, shows whether the page layer invalidated it.
struct invalidate_recorder {
    // Drops the grids when the test ends, so they do not carry over into the next one. Declared
    // ahead of the pages, the recorder is destroyed after them.
    ~invalidate_recorder() { sprite_state_clear(); }
    static void watch(const page& p) { dirty_tile_grid_create(p.id, 1); }
    // Whether anything was flagged since the last look.
    static bool flagged(const page& p) {
        // The page must have been passed to watch first, because the result of the lookup is used
        // without a check. Flag and cells are both reset, so the next call reports only newer
        // changes.
        dirty_tile_grid* g = dirty_tile_grid_find(p.id);
        bool any = g->any_dirty != 0;
        g->any_dirty = 0;
        std::fill(g->cells.begin(), g->cells.end(), 0);
        return any;
    }
};

TEST(page_fill_rect, fills_clipped_rects_and_invalidates) {
    invalidate_recorder recorder;
    held_page p32 = new_page(3, 3, 32), p8 = new_page(3, 3, 8);
    recorder.watch(*p32);
    recorder.watch(*p8);
    set_pixel32(*p32, 1, 0, 0x7F000000);
    // Clipped to columns 1 and 2 of rows 0 and 1. The checks on pixels (0, 0) and (1, 2) guard the
    // left and lower borders.
    page_fill_rect(*p32, {1, -1, 5, 3}, 0x00332211);
    EXPECT_TRUE(recorder.flagged(*p32));
    EXPECT_EQ(pixel32(*p32, 1, 0), 0x7F112233u);  // blue from bits 16-23; the first row keeps its fourth byte
    EXPECT_EQ(pixel32(*p32, 1, 1), 0x7F112233u);  // further rows copy the first row whole
    EXPECT_EQ(pixel32(*p32, 0, 0), 0u);
    EXPECT_EQ(pixel32(*p32, 1, 2), 0u);
    page_fill_rect(*p8, {0, 2, 2, 9}, 0x123456);
    EXPECT_EQ(pixel8(*p8, 1, 2), 0x56);
    EXPECT_TRUE(recorder.flagged(*p8));
    page_fill_rect(*p8, {3, 0, 2, 2}, 1);  // nothing left: no invalidation
    EXPECT_FALSE(recorder.flagged(*p8));
}

// Every byte a page holds, row padding included, in memory order.
std::vector<uint8_t> memory_of(const page& p) {
    // Unlike pixels_of, this shows a write into the padding. Rows appear as stored, whichever way
    // up the page is.
    return {p.pixels.get(), p.pixels.get() + size_t(p.stride) * size_t(p.height)};
}

struct fill_shape {
    const char* why;
    page_rect rect;
};
// The rects the fill is tried with on a w x h page.
std::vector<fill_shape> fill_shapes(int32_t w, int32_t h) {
    // On the narrowest pages several of these shrink to nothing: at w = 1 the inset rect has width
    // -1 and the rect from x 1 starts past the last column. The fill must then leave the page as
    // it is.
    return {
        {"the whole page: one block", {0, 0, w, h}},
        {"whole lines inside the page", {0, 1, w, h - 2}},
        {"larger than the page on every side", {-3, -2, w + 9, h + 5}},
        {"inset by a pixel", {1, 1, w - 2, h - 2}},
        {"from x 1 past the right edge", {1, 0, w, h}},
        {"from x 2 past the right edge", {2, 1, w, h}},
        {"from x 3 past the right edge", {3, -1, w, h}},
        {"cut by the left edge", {-2, 1, w, 2}},
        {"a middle box", {w / 3, 1, w / 2 + 1, h - 1}},
        {"one column", {w / 2, 0, 1, h}},
        {"one row", {0, h / 2, w, 1}},
        {"one row, one pixel short", {0, h - 1, w - 1, 1}},
        {"the last pixel", {w - 1, h - 1, 1, 1}},
        {"empty", {0, 0, 0, h}},
        {"right of the page", {w, 0, 4, h}},
        {"below the page", {0, h, w, 3}},
    };
}

// The fill against its per-pixel form on every depth, both row orders and page widths 1 .. 70, so
// rows of every length and start address meet the wide copies' heads, bodies and tails, and whole
// lines meet the block copy. Pages start random, padding included; both must keep the padding,
// the pixels outside the rect and the alfapage.
TEST(page_fill_rect, matches_a_plain_per_pixel_fill) {
    struct page_size {
        int32_t min_width, max_width, height;
    };
    // Short pages at every width, and a tall one of whole lines of 44, 132 and 176 bytes, whose
    // block takes doubling pieces, then full 64 KiB ones (24- and 32-bit), then one cut short.
    static const page_size sizes[] = {{1, 70, 5}, {44, 44, 1100}};
    std::mt19937 rng(2024);
    for (int32_t bits : {8, 24, 32})
        for (bool bottom_up : {false, true})
            for (const page_size& size : sizes)
                for (int32_t w = size.min_width; w <= size.max_width; ++w)
                    for (const fill_shape& shape : fill_shapes(w, size.height)) {
                        // A negative height asks for the bottom-up row order. The positive h is
                        // kept for the buffer size and the rects.
                        const int32_t h = size.height, signed_h = bottom_up ? -h : h;
                        SCOPED_TRACE(testing::Message() << bits << "-bit " << (bottom_up ? "bottom-up " : "") << w
                                                        << " x " << h << ", " << shape.why);
                        held_page p(page_create_depth(w, signed_h, bits, 0));
                        held_page expected(page_create_depth(w, signed_h, bits, 0));
                        held_page alfa = new_page(w, h, 8);
                        // The padding is made random as well; if it were zero, a stray write of
                        // zeros there would go unnoticed.
                        for (uint8_t& b : std::span(p->pixels.get(), size_t(p->stride) * size_t(h))) b = uint8_t(rng());
                        fill_random(*alfa, rng);
                        p->alfapage = alfa.id;
                        const std::vector<uint8_t> alfa_before = pixels_of(*alfa);
                        std::memcpy(expected->pixels.get(), p->pixels.get(), size_t(p->stride) * size_t(h));
                        // The top byte stays E5 at all widths used, since the product remains
                        // below 0x01000000. A fill that let it into the fourth bytes would thus
                        // differ from the model.
                        const uint32_t colour = 0xE5A1B2C3u ^ uint32_t(w * 0x010203);
                        ref_fill_rect(*expected, shape.rect, colour);
                        page_fill_rect(*p, shape.rect, colour);
                        ASSERT_EQ(memory_of(*p), memory_of(*expected));
                        ASSERT_EQ(pixels_of(*alfa), alfa_before);
                    }
}

TEST(page_blend_rect, weights) {
    invalidate_recorder recorder;
    held_page p32 = new_page(2, 1, 32), p8 = new_page(2, 1, 8);
    recorder.watch(*p32);
    recorder.watch(*p8);
    set_pixel32(*p32, 0, 0, 0x80604020);
    // The last argument is the destination's weight out of 257. Blue becomes (255 * 157 + 32 *
    // 100) >> 8 = 168, and the fourth byte stays at 80 hex.
    page_blend_rect(*p32, {0, 0, 1, 1}, 0x00FF0080, 100);  // blue FF, green 00, red 80
    EXPECT_TRUE(recorder.flagged(*p32));
    const uint32_t want = uint32_t((0xFF * 157 + 100 * 0x20) >> 8) | uint32_t((0 * 157 + 100 * 0x40) >> 8) << 8 |
                          uint32_t((0x80 * 157 + 100 * 0x60) >> 8) << 16 | 0x80000000u;
    EXPECT_EQ(pixel32(*p32, 0, 0), want);
    page_row(*p8, 0)[1] = 10;
    page_blend_rect(*p8, {1, 0, 1, 1}, 0x2000C8, 1);  // weight 1: almost all colour
    EXPECT_EQ(pixel8(*p8, 1, 0), (1 * 10 + 256 * 0xC8) >> 8);
    EXPECT_TRUE(recorder.flagged(*p8));
    // The pixel does not change, yet the call still invalidates the rect, as the last check
    // expects.
    page_blend_rect(*p8, {1, 0, 1, 1}, 0, 999);  // weight taken as 256: unchanged
    EXPECT_EQ(pixel8(*p8, 1, 0), (1 * 10 + 256 * 0xC8) >> 8);
    EXPECT_TRUE(recorder.flagged(*p8));
}

TEST(page_blend_copy, level_edges) {
    small_pages p(0xFF8040C8, 0x10203040);
    page_blend_copy(*p.source, one_pixel, *p.destination, one_pixel, 0);
    EXPECT_EQ(p.result(), uint32_t(0xFF8040C8));  // (256 s + d) >> 8 = s
    // The first blend replaced the destination, so it is set again; otherwise level 255 would be
    // tested on the source's own colour.
    set_pixel32(*p.destination, 0, 0, 0x10203040);
    page_blend_copy(*p.source, one_pixel, *p.destination, one_pixel, 255);
    EXPECT_EQ(p.result(), 0x10203040u);
    held_page p8 = new_page(1, 1, 8);
    page_blend_copy(*p.source, one_pixel, *p8, one_pixel, 0);  // 32 -> 8: nothing
    EXPECT_EQ(pixel8(*p8, 0, 0), 0);
}

TEST(page_mask_fill, edges) {
    held_page mask = new_page(4, 1, 8), d = new_page(4, 1, 32), da = new_page(4, 1, 8);
    d->alfapage = da.id;
    // One value for each rule: kept, written whole, the first one that blends (t = 3), and a
    // middle blend (t = 101).
    const uint8_t m[4] = {254, 1, 2, 100};
    for (int32_t x = 0; x < 4; ++x) {
        page_row(*mask, 0)[x] = m[x];
        set_pixel32(*d, x, 0, 0x99101010);
        page_row(*da, 0)[x] = 200;
    }
    page_mask_fill(*mask, {0, 0, 4, 1}, *d, {0, 0, 0, 0}, 0x00F0A050);
    EXPECT_EQ(pixel32(*d, 0, 0), 0x99101010u);
    EXPECT_EQ(pixel32(*d, 1, 0), 0x9950A0F0u);
    auto mix = [](int t, int c) { return (0x10 * t + c * (257 - t)) >> 8; };
    EXPECT_EQ(pixel32(*d, 2, 0),
              0x99000000u | uint32_t(mix(3, 0x50)) << 16 | uint32_t(mix(3, 0xA0)) << 8 | uint32_t(mix(3, 0xF0)));
    EXPECT_EQ(pixel32(*d, 3, 0),
              0x99000000u | uint32_t(mix(101, 0x50)) << 16 | uint32_t(mix(101, 0xA0)) << 8 | uint32_t(mix(101, 0xF0)));
    // The alfapage is scaled under every mask value, giving 199, 1, 2 and 78, including the pixel
    // whose colour was kept.
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(pixel8(*da, x, 0), (200 * (m[x] + 1)) >> 8);
}

TEST(fuchidori_blit, operation_table) {
    using rule = int (*)(int s, int d, int e);
    struct row {
        uint8_t op;
        rule colour;            // per channel; nullptr: the whole source pixel
        int want_transparency;  // with both alfapages; source 0x20, destination 0x90
    };
    const rule kept = [](int, int d, int) { return d; };
    const rule entry = [](int, int, int e) { return e; };
    // The rows fall into groups by the transparency they leave: the source's 20 hex where its
    // pixel takes part, the destination's 90 where it does not, and a combination for the 8x
    // operations. For 0x05 the first channel is (144 * 5 + 16 * 10) / 15 = 58.
    const row rows[] = {
        {0x00, nullptr, 0x20},
        {0x05, [](int s, int d, int) { return (d * 5 + s * 10) / 15; }, 0x20},
        {0x15, [](int s, int, int e) { return std::min(255, e + s); }, 0x20},
        {0x25, [](int s, int, int e) { return std::max(0, s - e); }, 0x20},
        {0x35, kept, 0x90},
        {0x45, kept, 0x90},
        {0x55, [](int, int d, int e) { return std::min(255, e + d); }, 0x90},
        {0x65, [](int, int d, int e) { return std::max(0, d - e); }, 0x90},
        {0x75, kept, 0x90},
        {0x80, entry, (0x90 * 0x20) >> 8},
        {0x81, entry, 17},  // min(0x90, 0x20, 1 x 17)
        {0x8F, entry, 0x20},
        {0xC0, kept, 0x90},
        {0xFF, kept, 0x90},
    };
    // Source 0x44C08010, destination 0x55306090, entry colour blue 0xF0, green 0x50, red 0x20.
    const int sv[4] = {0x10, 0x80, 0xC0, 0x44}, dv[4] = {0x90, 0x60, 0x30, 0x55}, ev[3] = {0xF0, 0x50, 0x20};
    // The tested pixel is at x = 1 in the source and index pages but at x = 2 in the destination,
    // so the index must be looked up by source position. Reading index pixel 0 would select table
    // entry 0, a plain copy.
    held_page s = new_page(2, 1, 32), d = new_page(3, 1, 32), index = new_page(2, 1, 8);
    held_page sa = new_page(2, 1, 8), da = new_page(3, 1, 8);
    for (bool alfas : {true, false}) {
        // Only the source's alfapage is detached in the second pass. The colours must come out the
        // same, and the destination's transparency must stay at 90 hex.
        s->alfapage = alfas ? sa.id : 0;
        d->alfapage = da.id;
        for (const row& r : rows) {
            SCOPED_TRACE(testing::Message() << "op " << int(r.op) << (alfas ? " with alfapages" : ""));
            std::array<uint8_t, 1024> table{};
            // A table entry is four bytes: blue, green, red and the operation. Index value 9
            // therefore selects bytes 36 to 39.
            table[4 * 9 + 0] = uint8_t(ev[0]);
            table[4 * 9 + 1] = uint8_t(ev[1]);
            table[4 * 9 + 2] = uint8_t(ev[2]);
            table[4 * 9 + 3] = r.op;
            page_row(*index, 0)[1] = 9;
            set_pixel32(*s, 1, 0, 0x44C08010);
            // The blit writes to the destination and its alfapage, so both are set again for each
            // operation.
            set_pixel32(*d, 2, 0, 0x55306090);
            page_row(*sa, 0)[1] = 0x20;
            page_row(*da, 0)[2] = 0x90;
            fuchidori_blit(*s, {1, 0, 1, 1}, *d, {2, 0, 0, 0}, *index, table);
            // A whole copy brings the source's fourth byte, 44 hex; the other operations keep the
            // destination's 55.
            uint32_t want = r.colour ? 0x55000000u : 0x44000000u;
            for (int k = 0; k < 3; ++k) want |= uint32_t(r.colour ? r.colour(sv[k], dv[k], ev[k]) : sv[k]) << (8 * k);
            EXPECT_EQ(pixel32(*d, 2, 0), want);
            EXPECT_EQ(pixel8(*da, 2, 0), alfas ? r.want_transparency : 0x90);
        }
    }
}

TEST(fuchidori_blit, index_page_smaller_than_the_rect_ends_it) {
    held_page s = new_page(8, 2, 32), d = new_page(8, 2, 32), index = new_page(3, 1, 8);
    std::array<uint8_t, 1024> table{};  // op 0 everywhere: copy
    set_pixel32(*s, 2, 0, 0x01010101);
    set_pixel32(*s, 3, 0, 0x02020202);
    set_pixel32(*s, 2, 1, 0x03030303);
    // The 3 x 1 index page cuts the 8 x 2 rect to its own size: pixel (2, 0) is copied, while (3,
    // 0) and (2, 1) lie outside and stay 0.
    fuchidori_blit(*s, {0, 0, 8, 2}, *d, {0, 0, 0, 0}, *index, table);
    EXPECT_EQ(pixel32(*d, 2, 0), 0x01010101u);
    EXPECT_EQ(pixel32(*d, 3, 0), 0u);
    EXPECT_EQ(pixel32(*d, 2, 1), 0u);
}

}  // namespace

// Blends between pages: constant level, through an alfapage, through a mask, the draw-mode blends
// (add, multiply, lighten), transparency arithmetic and the weighted rect fill.
//
// These are the inner loops of every frame. The SSE2 forms work on 16 bytes at once with each byte
// widened to a 16-bit lane: every product of the formulas is at most 255 x 257 = 65535, so the lanes
// never overflow and the results are exactly those of the scalar forms, which also finish each row.
// The plain add also has an AVX2 form, chosen at run time.
#include <algorithm>
#include <array>
#include <cstring>

#include "graphics/page/page_internal.h"
#include "graphics/page/page_ops.h"
#include "graphics/sprite/sprite.h"
#include "platform/os_cpu.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define PAGE_USE_SSE2 1
#endif
namespace {

#if PAGE_USE_SSE2
inline __m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i lo16(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline __m128i hi16(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
// (a * wa + b * wb) >> 8 on eight 16-bit lanes whose true sum stays below 65536.
inline __m128i lerp16(__m128i a, __m128i wa, __m128i b, __m128i wb) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, wa), _mm_mullo_epi16(b, wb)), 8);
}
// Four per-pixel 16-bit weights (lanes 0-3) spread over the four bytes of each pixel: the two
// halves of four pixels.
inline void spread_weights(__m128i t, __m128i& first_two, __m128i& last_two) {
    __m128i tt = _mm_unpacklo_epi16(t, t);
    first_two = _mm_unpacklo_epi32(tt, tt);
    last_two = _mm_unpackhi_epi32(tt, tt);
}
inline uint32_t load4(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
#endif

int32_t clamp_level(int32_t level) { return std::clamp(level, 0, 255); }

#if OS_CPU_KERNELS
// d := min(255, d + s) on the first n & ~127 bytes, 128 at a time; the count done. The plain add
// is nothing but loads and stores, so it goes as fast as the caches feed it: wide loads, and the
// lines 1 KiB ahead asked for early.
__attribute__((target("avx2"))) int64_t add_saturate_avx2(const uint8_t* s, uint8_t* d, int64_t n) {
    int64_t i = 0;
    for (; i + 128 <= n; i += 128) {
        __m256i v[4];
        _mm_prefetch(reinterpret_cast<const char*>(s + i + 1024), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(d + i + 1024), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(s + i + 1088), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(d + i + 1088), _MM_HINT_T0);
        for (int k = 0; k < 4; ++k)
            v[k] = _mm256_adds_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i + 32 * k)),
                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 32 * k)));
        for (int k = 0; k < 4; ++k) _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 32 * k), v[k]);
    }
    return i;
}
#endif

// out[i] := d[i] * (a[i] + 1) >> 8.
void multiply_bytes(const uint8_t* d, const uint8_t* a, uint8_t* out, int64_t n) {
    int64_t i = 0;
#if PAGE_USE_SSE2
    const __m128i one = _mm_set1_epi16(1);
    for (; i + 16 <= n; i += 16) {
        __m128i dv = load16(d + i), av = load16(a + i);
        __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(lo16(dv), _mm_add_epi16(lo16(av), one)), 8);
        __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(hi16(dv), _mm_add_epi16(hi16(av), one)), 8);
        store16(out + i, _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) out[i] = uint8_t((d[i] * (a[i] + 1)) >> 8);
}

// d[i] := 255 - ((255 - d[i]) * (256 - s[i]) >> 8).
void screen_bytes(const uint8_t* s, uint8_t* d, int64_t n) {
    int64_t i = 0;
#if PAGE_USE_SSE2
    const __m128i ff = _mm_set1_epi8(char(0xFF)), c256 = _mm_set1_epi16(256);
    for (; i + 16 <= n; i += 16) {
        __m128i sv = load16(s + i), nd = _mm_xor_si128(load16(d + i), ff);
        __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(lo16(nd), _mm_sub_epi16(c256, lo16(sv))), 8);
        __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(hi16(nd), _mm_sub_epi16(c256, hi16(sv))), 8);
        store16(d + i, _mm_xor_si128(_mm_packus_epi16(lo, hi), ff));
    }
#endif
    for (; i < n; ++i) d[i] = uint8_t(255 - (((255 - d[i]) * (256 - s[i])) >> 8));
}

// One row of a 32-bit source through its transparency bytes: t = a + level + 1, where level 1 .. 254
// skips the pixel when t >= 255 (t 256 leaves d as it is); every byte d := (d * t + s * (257 - t)) >> 8.
// With level 0, a = 0 gives t = 1, which is the whole source pixel, and a = 255 gives t = 256.
void alpha32_row(const uint8_t* s, const uint8_t* a, uint8_t* d, int32_t w, int32_t level) {
    int32_t x = 0;
#if PAGE_USE_SSE2
    const __m128i level1 = _mm_set1_epi16(int16_t(level + 1)), c254 = _mm_set1_epi16(254);
    const __m128i c256 = _mm_set1_epi16(256), c257 = _mm_set1_epi16(257);
    for (; x + 4 <= w; x += 4) {
        const uint32_t a4 = load4(a + x);
        if (a4 == 0xFFFFFFFFu) continue;
        uint8_t* dp = d + 4 * x;
        const uint8_t* sp = s + 4 * x;
        if (a4 == 0 && level == 0) {
            store16(dp, load16(sp));
            continue;
        }
        __m128i t = _mm_add_epi16(lo16(_mm_cvtsi32_si128(int(a4))), level1);
        if (level > 0) {
            __m128i skip = _mm_cmpgt_epi16(t, c254);
            t = _mm_or_si128(_mm_andnot_si128(skip, t), _mm_and_si128(skip, c256));
        }
        __m128i t01, t23;
        spread_weights(t, t01, t23);
        __m128i sv = load16(sp), dv = load16(dp);
        __m128i lo = lerp16(lo16(dv), t01, lo16(sv), _mm_sub_epi16(c257, t01));
        __m128i hi = lerp16(hi16(dv), t23, hi16(sv), _mm_sub_epi16(c257, t23));
        store16(dp, _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < w; ++x) {
        const int t = a[x] + level + 1;
        if (t >= 256 || (level > 0 && t >= 255)) continue;
        for (int k = 0; k < 4; ++k) d[4 * x + k] = uint8_t((d[4 * x + k] * t + s[4 * x + k] * (257 - t)) >> 8);
    }
}

// One row of an 8-bit source through its palette and transparency bytes: t = a + level + 1; t >= 255
// skips, t <= 2 copies the palette entry whole, otherwise per channel d := (p * (257 - t) + d * t) >> 8.
void alpha8_row(const uint8_t* s, const palette_entry* palette, const uint8_t* a, uint8_t* d, int32_t w,
                int32_t level) {
    for (int32_t x = 0; x < w; ++x, d += 4) {
        const int t = a[x] + level + 1;
        if (t >= 255) continue;
        const palette_entry& p = palette[s[x]];
        if (t <= 2) {
            d[0] = p.blue;
            d[1] = p.green;
            d[2] = p.red;
            d[3] = p.reserved;
            continue;
        }
        d[0] = uint8_t((p.blue * (257 - t) + d[0] * t) >> 8);
        d[1] = uint8_t((p.green * (257 - t) + d[1] * t) >> 8);
        d[2] = uint8_t((p.red * (257 - t) + d[2] * t) >> 8);
    }
}

// One row of a colour through mask bytes m: m >= 254 skips, m <= 1 sets blue, green and red, otherwise
// per channel d := (d * t + c * (257 - t)) >> 8 with t = m + 1. colour holds blue, green, red, 0.
void mask_fill_row(const uint8_t* m, uint8_t* d, int32_t w, const uint8_t colour[4]) {
    int32_t x = 0;
#if PAGE_USE_SSE2
    const __m128i c253 = _mm_set1_epi16(253), c2 = _mm_set1_epi16(2), one = _mm_set1_epi16(1);
    const __m128i c256 = _mm_set1_epi16(256), c257 = _mm_set1_epi16(257);
    // The fourth byte of every pixel gets weight 256 against a colour byte 0, which leaves it as it was.
    const __m128i colour_lanes = _mm_setr_epi16(colour[0], colour[1], colour[2], 0, colour[0], colour[1], colour[2], 0);
    const __m128i channel_mask = _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0);
    const __m128i fourth_256 = _mm_setr_epi16(0, 0, 0, 256, 0, 0, 0, 256);
    const uint32_t colour_bits = uint32_t(colour[0]) | uint32_t(colour[1]) << 8 | uint32_t(colour[2]) << 16;
    for (; x + 4 <= w; x += 4) {
        const uint32_t m4 = load4(m + x);
        if ((m4 & 0xFEFEFEFEu) == 0xFEFEFEFEu) continue;
        uint8_t* dp = d + 4 * x;
        if ((m4 & 0xFEFEFEFEu) == 0) {
            for (int k = 0; k < 4; ++k) {
                uint32_t px = load4(dp + 4 * k);
                px = (px & 0xFF000000u) | colour_bits;
                std::memcpy(dp + 4 * k, &px, 4);
            }
            continue;
        }
        __m128i mv = lo16(_mm_cvtsi32_si128(int(m4)));
        __m128i t = _mm_add_epi16(mv, one);
        __m128i skip = _mm_cmpgt_epi16(mv, c253), whole = _mm_cmplt_epi16(mv, c2);
        t = _mm_or_si128(_mm_andnot_si128(skip, t), _mm_and_si128(skip, c256));
        t = _mm_or_si128(_mm_andnot_si128(whole, t), _mm_and_si128(whole, one));
        __m128i t01, t23;
        spread_weights(t, t01, t23);
        t01 = _mm_or_si128(_mm_and_si128(t01, channel_mask), fourth_256);
        t23 = _mm_or_si128(_mm_and_si128(t23, channel_mask), fourth_256);
        __m128i dv = load16(dp);
        __m128i lo = lerp16(lo16(dv), t01, colour_lanes, _mm_sub_epi16(c257, t01));
        __m128i hi = lerp16(hi16(dv), t23, colour_lanes, _mm_sub_epi16(c257, t23));
        store16(dp, _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < w; ++x) {
        const int mv = m[x];
        uint8_t* px = d + 4 * x;
        if (mv >= 254) continue;
        if (mv <= 1) {
            px[0] = colour[0];
            px[1] = colour[1];
            px[2] = colour[2];
            continue;
        }
        const int t = mv + 1;
        for (int k = 0; k < 3; ++k) px[k] = uint8_t((px[k] * t + colour[k] * (257 - t)) >> 8);
    }
}

// d := min(255, d + ((s * k) >> 8)) on every byte; k = 256 stands for the plain saturating add.
void add_bytes(const uint8_t* s, uint8_t* d, int64_t n, int32_t k) {
    int64_t i = 0;
#if PAGE_USE_SSE2
    if (k == 256) {
#if OS_CPU_KERNELS
        if (os_cpu_has_avx2()) i = add_saturate_avx2(s, d, n);
#endif
        for (; i + 16 <= n; i += 16) store16(d + i, _mm_adds_epu8(load16(d + i), load16(s + i)));
    } else {
        const __m128i kv = _mm_set1_epi16(int16_t(k));
        for (; i + 16 <= n; i += 16) {
            __m128i sv = load16(s + i);
            __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(lo16(sv), kv), 8);
            __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(hi16(sv), kv), 8);
            store16(d + i, _mm_adds_epu8(load16(d + i), _mm_packus_epi16(lo, hi)));
        }
    }
#endif
    for (; i < n; ++i) d[i] = uint8_t(std::min(255, d[i] + ((s[i] * k) >> 8)));
}

// d := ((256 - l) * max(d, s) + l * d) >> 8 on every byte; l = 0 is the plain maximum.
void lighten_bytes(const uint8_t* s, uint8_t* d, int64_t n, int32_t l) {
    int64_t i = 0;
#if PAGE_USE_SSE2
    if (l == 0) {
        for (; i + 16 <= n; i += 16) store16(d + i, _mm_max_epu8(load16(d + i), load16(s + i)));
    } else {
        const __m128i wl = _mm_set1_epi16(int16_t(l)), wm = _mm_set1_epi16(int16_t(256 - l));
        for (; i + 16 <= n; i += 16) {
            __m128i dv = load16(d + i), mv = _mm_max_epu8(dv, load16(s + i));
            __m128i lo = lerp16(lo16(mv), wm, lo16(dv), wl);
            __m128i hi = lerp16(hi16(mv), wm, hi16(dv), wl);
            store16(d + i, _mm_packus_epi16(lo, hi));
        }
    }
#endif
    for (; i < n; ++i) d[i] = uint8_t(((256 - l) * std::max(d[i], s[i]) + l * d[i]) >> 8);
}

// Per channel d := (b * d + (256 - b) * ((d * (s + 1)) >> 8)) >> 8 over w pixels; fourth bytes stay.
void multiply_row(const uint8_t* s, uint8_t* d, int32_t w, int32_t b) {
    int32_t x = 0;
#if PAGE_USE_SSE2
    // The fourth byte of each pixel gets b = 256, which leaves it as it was.
    const __m128i bv = _mm_setr_epi16(int16_t(b), int16_t(b), int16_t(b), 256, int16_t(b), int16_t(b), int16_t(b), 256);
    const __m128i nbv = _mm_sub_epi16(_mm_set1_epi16(256), bv), one = _mm_set1_epi16(1);
    for (; x + 4 <= w; x += 4) {
        __m128i sv = load16(s + 4 * x), dv = load16(d + 4 * x);
        __m128i dlo = lo16(dv), dhi = hi16(dv);
        __m128i mlo = _mm_srli_epi16(_mm_mullo_epi16(dlo, _mm_add_epi16(lo16(sv), one)), 8);
        __m128i mhi = _mm_srli_epi16(_mm_mullo_epi16(dhi, _mm_add_epi16(hi16(sv), one)), 8);
        store16(d + 4 * x, _mm_packus_epi16(lerp16(dlo, bv, mlo, nbv), lerp16(dhi, bv, mhi, nbv)));
    }
#endif
    for (; x < w; ++x) {
        for (int k = 0; k < 3; ++k) {
            const int dv = d[4 * x + k];
            d[4 * x + k] = uint8_t((b * dv + (256 - b) * ((dv * (s[4 * x + k] + 1)) >> 8)) >> 8);
        }
    }
}

// d := (b * d + (257 - b) * c) >> 8 over n bytes, weights and colours repeating every four bytes
// (a weight of 256 against a colour 0 leaves a byte as it was).
void weighted_fill_bytes(uint8_t* d, int64_t n, const int16_t weight[4], const uint8_t colour[4]) {
    int64_t i = 0;
#if PAGE_USE_SSE2
    const __m128i wv =
        _mm_setr_epi16(weight[0], weight[1], weight[2], weight[3], weight[0], weight[1], weight[2], weight[3]);
    const __m128i cv =
        _mm_setr_epi16(colour[0], colour[1], colour[2], colour[3], colour[0], colour[1], colour[2], colour[3]);
    const __m128i cw = _mm_sub_epi16(_mm_set1_epi16(257), wv);
    for (; i + 16 <= n; i += 16) {
        __m128i dv = load16(d + i);
        store16(d + i, _mm_packus_epi16(lerp16(lo16(dv), wv, cv, cw), lerp16(hi16(dv), wv, cv, cw)));
    }
#endif
    for (; i < n; ++i) d[i] = uint8_t((weight[i & 3] * d[i] + (257 - weight[i & 3]) * colour[i & 3]) >> 8);
}

bool is_8_or_32(const page& p) { return p.bits == 8 || p.bits == 32; }

}  // namespace

void blend_bytes(const uint8_t* upper, const uint8_t* lower, uint8_t* out, int64_t count, int32_t w) {
    const int a = 256 - w, b = w + 1;
    int64_t i = 0;
#if PAGE_USE_SSE2
    const __m128i va = _mm_set1_epi16(int16_t(a)), vb = _mm_set1_epi16(int16_t(b));
    for (; i + 16 <= count; i += 16) {
        __m128i u = load16(upper + i), l = load16(lower + i);
        store16(out + i, _mm_packus_epi16(lerp16(lo16(u), va, lo16(l), vb), lerp16(hi16(u), va, hi16(l), vb)));
    }
#endif
    for (; i < count; ++i) out[i] = uint8_t((upper[i] * a + lower[i] * b) >> 8);
}

void page_blend_copy(const page& source, page_rect source_rect, page& destination, page_rect destination_rect,
                     int32_t level) {
    const int32_t l = clamp_level(level);
    if (source.bits == destination.bits && is_8_or_32(source)) {
        const int64_t pixel_bytes = page_pixel_bytes(source);
        walk_rows(source, source_rect, destination, destination_rect,
                  [&](const uint8_t* s, uint8_t* d, int32_t, int32_t w) { blend_bytes(s, d, d, w * pixel_bytes, l); });
    } else if (source.bits == 8 && destination.bits == 32) {
        std::array<uint8_t, 256> keep_part, source_part;
        for (int i = 0; i < 256; ++i) {
            keep_part[i] = uint8_t((i * (l + 1)) >> 8);
            source_part[i] = uint8_t((i * (256 - l)) >> 8);
        }
        const palette_entry* palette = source.palette.data();
        walk_rows(source, source_rect, destination, destination_rect,
                  [&](const uint8_t* s, uint8_t* d, int32_t, int32_t w) {
                      for (int32_t x = 0; x < w; ++x, d += 4) {
                          const palette_entry& p = palette[s[x]];
                          d[0] = uint8_t(keep_part[d[0]] + source_part[p.blue]);
                          d[1] = uint8_t(keep_part[d[1]] + source_part[p.green]);
                          d[2] = uint8_t(keep_part[d[2]] + source_part[p.red]);
                      }
                  });
    }
}

void page_alpha_copy(const page& source, page_rect source_rect, page& destination, page_rect destination_rect,
                     int32_t level) {
    const page* source_alfa = page_alfapage(source);
    if (!source_alfa || destination.bits != 32 || !is_8_or_32(source)) return;
    if (!clip_pair(source, source_rect, destination, destination_rect)) return;
    const int32_t l = std::max(level, 0);
    if (l < 255) {
        const page& alfa = *source_alfa;
        if (source.bits == 32) {
            walk_rows(source, source_rect, destination, destination_rect,
                      [&](const uint8_t* s, uint8_t* d, int32_t i, int32_t w) {
                          alpha32_row(s, page_row(alfa, source_rect.y + i) + source_rect.x, d, w, l);
                      });
        } else {
            walk_rows(source, source_rect, destination, destination_rect,
                      [&](const uint8_t* s, uint8_t* d, int32_t i, int32_t w) {
                          alpha8_row(s, source.palette.data(), page_row(alfa, source_rect.y + i) + source_rect.x, d, w,
                                     l);
                      });
        }
    }
    if (page* destination_alfa = page_alfapage(destination)) {
        walk_rows(*source_alfa, source_rect, *destination_alfa, destination_rect,
                  [](const uint8_t* a, uint8_t* d, int32_t, int32_t w) { multiply_bytes(d, a, d, w); });
    }
}

void page_mask_fill(const page& mask, page_rect mask_rect, page& destination, page_rect destination_rect,
                    uint32_t colour) {
    if (mask.bits != 8 || destination.bits != 32) return;
    if (!clip_pair(mask, mask_rect, destination, destination_rect)) return;
    const uint8_t bgr[4] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), 0};
    walk_rows(mask, mask_rect, destination, destination_rect,
              [&](const uint8_t* m, uint8_t* d, int32_t, int32_t w) { mask_fill_row(m, d, w, bgr); });
    if (page* destination_alfa = page_alfapage(destination)) {
        walk_rows(mask, mask_rect, *destination_alfa, destination_rect,
                  [](const uint8_t* m, uint8_t* d, int32_t, int32_t w) { multiply_bytes(d, m, d, w); });
    }
}

void page_add_blend(const page& source, page_rect source_rect, page& destination, page_rect destination_rect,
                    int32_t level) {
    if (source.bits != 32 || destination.bits != 32 || level == 255) return;
    const int32_t k = level == 0 ? 256 : std::clamp(255 - level, 0, 255);
    walk_rows(source, source_rect, destination, destination_rect,
              [&](const uint8_t* s, uint8_t* d, int32_t, int32_t w) { add_bytes(s, d, int64_t(w) * 4, k); });
}

void page_multiply_blend(const page& source, page_rect source_rect, page& destination, page_rect destination_rect,
                         int32_t level) {
    if (source.bits != 32 || destination.bits != 32) return;
    const int32_t b = int32_t(std::clamp(int64_t(level) + 1, int64_t(1), int64_t(256)));
    if (b == 256) return;
    walk_rows(source, source_rect, destination, destination_rect,
              [&](const uint8_t* s, uint8_t* d, int32_t, int32_t w) { multiply_row(s, d, w, b); });
}

void page_lighten_blend(const page& source, page_rect source_rect, page& destination, page_rect destination_rect,
                        int32_t level) {
    if (source.bits != 32 || destination.bits != 32 || level == 255) return;
    const int32_t l = level == 0 ? 0 : std::clamp(level, 0, 256);
    if (level != 0 && l == 0) return;
    walk_rows(source, source_rect, destination, destination_rect,
              [&](const uint8_t* s, uint8_t* d, int32_t, int32_t w) { lighten_bytes(s, d, int64_t(w) * 4, l); });
}

void page_alpha_multiply(const page& source, page_rect source_rect, page& destination, page_rect destination_rect) {
    if (source.bits != 8 || destination.bits != 8) return;
    walk_rows(source, source_rect, destination, destination_rect,
              [](const uint8_t* s, uint8_t* d, int32_t, int32_t w) { multiply_bytes(d, s, d, w); });
}

void page_alpha_screen(const page& source, page_rect source_rect, page& destination, page_rect destination_rect) {
    if (source.bits != 8 || destination.bits != 8) return;
    walk_rows(source, source_rect, destination, destination_rect,
              [](const uint8_t* s, uint8_t* d, int32_t, int32_t w) { screen_bytes(s, d, w); });
}

void page_blend_rect(page& p, page_rect rect, uint32_t colour, int32_t weight) {
    if ((p.bits != 8 && p.bits != 32) || clip_rect(p, rect)) return;
    const int16_t b = int16_t(std::clamp(weight, 1, 256));
    int16_t weights[4] = {b, b, b, b};
    uint8_t colours[4];
    int64_t row_bytes = rect.w;
    if (p.bits == 8) {
        std::fill(colours, colours + 4, uint8_t(colour));
    } else {
        colours[0] = uint8_t(colour >> 16);
        colours[1] = uint8_t(colour >> 8);
        colours[2] = uint8_t(colour);
        colours[3] = 0;
        weights[3] = 256;
        row_bytes *= 4;
    }
    const int64_t x0 = int64_t(rect.x) * page_pixel_bytes(p);
    for (int32_t y = 0; y < rect.h; ++y) weighted_fill_bytes(page_row(p, rect.y + y) + x0, row_bytes, weights, colours);
    page_invalidate(&p, rect);
}

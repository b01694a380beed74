// HQGrpModifyCopy: the bilinear scaled copy behind the scaled presentation, sprite scaling and the
// modify-copy built-in.
//
// Positions are 14-bit fixed point (16384 = one source pixel). Destination column k samples source x =
// X0 + k Bx and row r source y = Y0 + r By. Each needed source row is interpolated horizontally into a
// row buffer, value = (p[x >> 14] (16384 - f) + p[(x >> 14) + 1] f) >> 14 with f = x & 16383, and the
// destination row is the row blend of the two buffers of rows y >> 14 and (y >> 14) + 1 with weight
// (y >> 6) & 255. When Bx is exactly 16384 the source rows are blended directly.
//
// Rows are split into bands, one per worker; a persistent pool of threads runs all bands but the last,
// which the caller runs itself, and the caller waits for every band. Each band starts with empty row
// buffers, so the bytes written do not depend on the number of bands.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "core/diag/debug_log.h"
#include "core/diag/machine.h"
#include "graphics/page/page_internal.h"
#include "graphics/page/page_ops.h"
#include "graphics/page/page_scale.h"
#include "platform/os_cpu.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define PAGE_USE_SSE2 1
#endif
namespace {

constexpr int64_t fix_one = 16384;
constexpr int max_workers = 8;

// The prepared parameters of one call, read by every worker.
struct hq_job {
    const page* source;
    page* destination;
    int32_t pixel_bytes;  // 4 or 1
    int64_t x0, bx, y0, by;
    int32_t dest_x, dest_y;
    int32_t columns, rows;
    int bands;
    // Per destination column: the byte offset of its left source pixel, and its fraction f, four times
    // over for 32-bit pages (one per byte of the pixel).
    std::vector<int32_t> offsets;
    std::vector<int16_t> fractions;
    // Set when the step is exactly two source pixels: the kernel for each row (offsets and fractions
    // stay empty then).
    void (*step_two)(const uint8_t* in, uint8_t* out, int32_t n, int f) = nullptr;
};

void prepare_columns(hq_job& job) {
    if (job.bx == fix_one || job.step_two) return;
    const int repeat = job.pixel_bytes == 4 ? 4 : 1;
    job.offsets.resize(size_t(job.columns));
    job.fractions.resize(size_t(job.columns) * size_t(repeat));
    for (int32_t k = 0; k < job.columns; ++k) {
        const int64_t x = job.x0 + k * job.bx;
        job.offsets[size_t(k)] = int32_t((x >> 14) * job.pixel_bytes);
        for (int c = 0; c < repeat; ++c) job.fractions[size_t(k) * repeat + c] = int16_t(x & 16383);
    }
}

// Horizontal interpolation of source rows into n pixels of four bytes: one row, or two rows at once
// (in1 and out1 may be null).
void interpolate_rows32(const hq_job& job, const uint8_t* in0, uint8_t* out0, const uint8_t* in1, uint8_t* out1) {
    const int32_t n = job.columns;
    if (job.step_two) {
        const int64_t first = (job.x0 >> 14) * 4;
        const int f = int(job.x0 & 16383);
        job.step_two(in0 + first, out0, n, f);
        if (in1) job.step_two(in1 + first, out1, n, f);
        return;
    }
    const int32_t* offsets = job.offsets.data();
    const int16_t* fractions = job.fractions.data();
    int32_t k = 0;
#if PAGE_USE_SSE2
    // value = p0 + floor((p1 - p0) f / 16384), and mulhi((p1 - p0) * 4, f) is exactly that floor.
    const __m128i zero = _mm_setzero_si128();
    auto two = [&](const uint8_t* in, int32_t at, __m128i f) {
        __m128i qa = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + offsets[at])), zero);
        __m128i qb = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + offsets[at + 1])), zero);
        __m128i p0 = _mm_unpacklo_epi64(qa, qb), p1 = _mm_unpackhi_epi64(qa, qb);
        return _mm_add_epi16(p0, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(p1, p0), 2), f));
    };
    for (; k + 4 <= n; k += 4) {
        const __m128i f01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fractions + 4 * k));
        const __m128i f23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fractions + 4 * k + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out0 + 4 * k),
                         _mm_packus_epi16(two(in0, k, f01), two(in0, k + 2, f23)));
        if (in1) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out1 + 4 * k),
                             _mm_packus_epi16(two(in1, k, f01), two(in1, k + 2, f23)));
        }
    }
#endif
    for (; k < n; ++k) {
        const int f = fractions[4 * k];
        for (int r = 0; r < 2; ++r) {
            const uint8_t* p = (r ? in1 : in0);
            if (!p) continue;
            p += offsets[k];
            uint8_t* out = r ? out1 : out0;
            for (int c = 0; c < 4; ++c) out[4 * k + c] = uint8_t((p[c] * (16384 - f) + p[4 + c] * f) >> 14);
        }
    }
}

// A step of exactly two source pixels (the half-size copy): every column has the same fraction and
// its two source pixels sit side by side, 8 bytes after the previous column's. Each 16-byte load then
// holds the pixels of two columns; the even pixels are the left samples, the odd ones the right. Same
// formula and rounding as the table-driven loop above.
#if PAGE_USE_SSE2
void step_two_scalar(const uint8_t* in, uint8_t* out, int32_t n, int f) {
    for (int32_t k = 0; k < n; ++k, in += 8, out += 4)
        for (int c = 0; c < 4; ++c) out[c] = uint8_t((in[c] * (16384 - f) + in[4 + c] * f) >> 14);
}

void step_two_sse2(const uint8_t* in, uint8_t* out, int32_t n, int f) {
    const __m128i zero = _mm_setzero_si128(), vf = _mm_set1_epi16(int16_t(f));
    auto lerp = [&](__m128i left, __m128i right) {
        return _mm_add_epi16(left, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(right, left), 2), vf));
    };
    int32_t k = 0;
    for (; k + 4 <= n; k += 4, in += 32, out += 16) {
        const __m128 a = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
        const __m128 b = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16)));
        const __m128i left = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i right = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m128i lo = lerp(_mm_unpacklo_epi8(left, zero), _mm_unpacklo_epi8(right, zero));
        const __m128i hi = lerp(_mm_unpackhi_epi8(left, zero), _mm_unpackhi_epi8(right, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(lo, hi));
    }
    step_two_scalar(in, out, n - k, f);
}
#endif

#if OS_CPU_KERNELS
__attribute__((target("avx2"))) inline __m256i lerp_avx2(__m256i left, __m256i right, __m256i vf) {
    return _mm256_add_epi16(left, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(right, left), 2), vf));
}

__attribute__((target("avx2"))) void step_two_avx2(const uint8_t* in, uint8_t* out, int32_t n, int f) {
    const __m256i zero = _mm256_setzero_si256(), vf = _mm256_set1_epi16(int16_t(f));
    int32_t k = 0;
    for (; k + 8 <= n; k += 8, in += 64, out += 32) {
        const __m256 a = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)));
        const __m256 b = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32)));
        // Within each 128-bit lane: columns 0, 1, 4, 5 (low lane) and 2, 3, 6, 7 (high lane).
        const __m256i left = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m256i right = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m256i lo = lerp_avx2(_mm256_unpacklo_epi8(left, zero), _mm256_unpacklo_epi8(right, zero), vf);
        const __m256i hi = lerp_avx2(_mm256_unpackhi_epi8(left, zero), _mm256_unpackhi_epi8(right, zero), vf);
        const __m256i packed = _mm256_packus_epi16(lo, hi);  // columns 0 1 4 5 | 2 3 6 7
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    step_two_sse2(in, out, n - k, f);
}
#endif

using step_two_fn = void (*)(const uint8_t*, uint8_t*, int32_t, int);

// The fastest kernel this processor runs, or the one forced (falling back to SSE2 where AVX2 is
// missing); null for the table-driven loop.
step_two_fn step_two_kernel(hq_kernel kernel) {
#if OS_CPU_KERNELS
    if (os_cpu_has_avx2() && (kernel == hq_kernel::automatic || kernel == hq_kernel::avx2)) return step_two_avx2;
#endif
#if PAGE_USE_SSE2
    if (kernel != hq_kernel::table) return step_two_sse2;
#endif
    (void)kernel;
    return nullptr;
}

void interpolate_rows8(const hq_job& job, const uint8_t* in0, uint8_t* out0, const uint8_t* in1, uint8_t* out1) {
    for (int32_t k = 0; k < job.columns; ++k) {
        const int f = job.fractions[size_t(k)], at = job.offsets[size_t(k)];
        out0[k] = uint8_t((in0[at] * (16384 - f) + in0[at + 1] * f) >> 14);
        if (in1) out1[k] = uint8_t((in1[at] * (16384 - f) + in1[at + 1] * f) >> 14);
    }
}

// Destination rows [first, last) of the job. buffers holds two row buffers of the band.
void run_band(const hq_job& job, int32_t first, int32_t last, std::vector<uint8_t>& buffers) {
    const page& source = *job.source;
    const int64_t row_bytes = int64_t(job.columns) * job.pixel_bytes;
    const bool direct = job.bx == fix_one;
    if (!direct) buffers.resize(size_t(2 * (row_bytes + 256)));
    uint8_t* upper = buffers.data();
    uint8_t* lower = direct ? nullptr : buffers.data() + row_bytes + 256;
    int64_t upper_row = -1, lower_row = -1;
    auto interpolate = [&](const uint8_t* in0, uint8_t* out0, const uint8_t* in1, uint8_t* out1) {
        if (job.pixel_bytes == 4)
            interpolate_rows32(job, in0, out0, in1, out1);
        else
            interpolate_rows8(job, in0, out0, in1, out1);
    };
    for (int32_t r = first; r < last; ++r) {
        const int64_t sy = job.y0 + r * job.by;
        const int64_t row = sy >> 14;
        const int32_t w = int32_t((sy >> 6) & 255);
        uint8_t* out = page_row(*job.destination, job.dest_y + r) + int64_t(job.dest_x) * job.pixel_bytes;
        const uint8_t* top = page_row(source, int32_t(row));
        const uint8_t* bottom = page_row(source, int32_t(row + 1));
        if (direct) {
            const int64_t column = (job.x0 >> 14) * job.pixel_bytes;
            blend_bytes(top + column, bottom + column, out, row_bytes, w);
            continue;
        }
        if (row != upper_row) {
            if (row == lower_row) {
                std::swap(upper, lower);
                interpolate(bottom, lower, nullptr, nullptr);
            } else {
                interpolate(top, upper, bottom, lower);
            }
            upper_row = row;
            lower_row = row + 1;
        }
        blend_bytes(upper, lower, out, row_bytes, w);
    }
}

void band_rows(const hq_job& job, int band, int32_t& first, int32_t& last) {
    const int32_t share = job.rows / job.bands;
    first = band * share;
    last = band == job.bands - 1 ? job.rows : first + share;
}

// The persistent workers. Worker i runs band i of each call that has more than i + 1 bands.
struct hq_pool {
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable done;
    std::vector<std::thread> threads;
    std::vector<std::vector<uint8_t>> buffers = std::vector<std::vector<uint8_t>>(max_workers);
    const hq_job* job = nullptr;
    uint64_t generation = 0;
    int bands = 0;
    int pending = 0;
    bool stopping = false;

    ~hq_pool() {
        {
            std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& t : threads) t.join();
    }

    void work(int index) {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            wake.wait(hold, [&] { return stopping || generation != seen; });
            if (stopping) return;
            seen = generation;
            if (index >= bands - 1) continue;
            const hq_job& current = *job;
            hold.unlock();
            int32_t first, last;
            band_rows(current, index, first, last);
            run_band(current, first, last, buffers[size_t(index)]);
            hold.lock();
            if (--pending == 0) done.notify_one();
        }
    }

    // Starts threads until `count` exist; the number that does.
    int ensure_threads(int count) {
        while (int(threads.size()) < count) {
            try {
                const int index = int(threads.size());
                threads.emplace_back([this, index] { work(index); });
            } catch (const std::exception&) {  // no thread could be started
                break;
            }
        }
        return int(threads.size());
    }

    void run(hq_job& current) {
        current.bands = std::min(current.bands, ensure_threads(current.bands - 1) + 1);
        if (current.bands > 1) {
            std::lock_guard<std::mutex> hold(lock);
            job = &current;
            bands = current.bands;
            pending = current.bands - 1;
            ++generation;
        }
        if (current.bands > 1) wake.notify_all();
        int32_t first, last;
        band_rows(current, current.bands - 1, first, last);
        run_band(current, first, last, buffers[size_t(current.bands - 1)]);
        if (current.bands > 1) {
            std::unique_lock<std::mutex> hold(lock);
            done.wait(hold, [&] { return pending == 0; });
            job = nullptr;
        }
    }
};

hq_pool& pool() {
    static hq_pool instance;
    return instance;
}

int forced_workers = 0;
hq_kernel forced_kernel = hq_kernel::automatic;

// Drops the columns (or rows) whose samples would fall outside the clipped source: the first while it
// lies left of the source, the last while it reaches the source's last pixel (which has no right
// neighbour). Positions are 128-bit so that far-off rects cannot overflow.
void drop_outside(__int128& start, int64_t step, int32_t& first, int32_t& count, int64_t low, int64_t high) {
    while (count > 0 && start < low) {
        start += step;
        ++first;
        --count;
    }
    while (count > 0 && start + __int128(step) * (count - 1) >= high) --count;
}

}  // namespace

int hq_worker_count(int32_t source_rows, int processors) {
    if (source_rows < 100) return 1;
    if (processors > 7) return 8;
    if (processors > 3) return 4;
    if (processors > 1) return 2;
    return 1;
}

void hq_force_workers(int workers) { forced_workers = std::clamp(workers, 0, max_workers); }

void hq_force_kernel(hq_kernel kernel) { forced_kernel = kernel; }

bool hq_kernel_available(hq_kernel kernel) {
    switch (kernel) {
#if PAGE_USE_SSE2
    case hq_kernel::sse2: return true;
#endif
#if OS_CPU_KERNELS
    case hq_kernel::avx2: return os_cpu_has_avx2();
#endif
    case hq_kernel::automatic:
    case hq_kernel::table: return true;
    default: return false;
    }
}

void HQGrpModifyCopy(const page& source, page_rect source_rect, page& destination, page_rect destination_rect,
                     double scale_x, double scale_y) {
    if (!((source.bits == 32 && destination.bits == 32) || (source.bits == 8 && destination.bits == 8))) {
        debug_log_write("HQGrpModifyCopy NotSupportFormat");  // the log ends the line itself
        return;
    }
    if (!(scale_x > 0) || !(scale_y > 0)) return;
    const double step_x = 16384.0 / scale_x, step_y = 16384.0 / scale_y;
    if (!(step_x < 1073741824.0) || !(step_y < 1073741824.0)) return;
    const int64_t bx = int64_t(step_x), by = int64_t(step_y);

    const int64_t scx = int64_t(source_rect.x) + source_rect.w / 2, scy = int64_t(source_rect.y) + source_rect.h / 2;
    const int64_t dcx = int64_t(destination_rect.x) + destination_rect.w / 2;
    const int64_t dcy = int64_t(destination_rect.y) + destination_rect.h / 2;
    page_rect s = source_rect, d = destination_rect;
    if (clip_rect(source, s) || clip_rect(destination, d)) return;

    __int128 x0 = __int128(scx) * fix_one - __int128(dcx - d.x) * bx + bx / 2 - 8192;
    __int128 y0 = __int128(scy) * fix_one - __int128(dcy - d.y) * by + by / 2 - 8192;
    int32_t columns = d.w, rows = d.h;
    drop_outside(x0, bx, d.x, columns, int64_t(s.x) * fix_one, (int64_t(s.x) + s.w - 1) * fix_one);
    drop_outside(y0, by, d.y, rows, int64_t(s.y) * fix_one, (int64_t(s.y) + s.h - 1) * fix_one);
    if (columns <= 0 || rows <= 0) return;

    // The workers read the source while writing the destination: within one page they read a copy.
    std::unique_ptr<page> own_copy;
    const page* from = &source;
    if (&source == &destination) {
        own_copy = page_detached_copy(source);
        if (!own_copy) return;
        from = own_copy.get();
    }

    hq_job job{
        from, &destination, page_pixel_bytes(source), int64_t(x0), bx, int64_t(y0), by, d.x, d.y, columns, rows, 1, {},
        {}};
    if (bx == 2 * fix_one && job.pixel_bytes == 4) job.step_two = step_two_kernel(forced_kernel);
    prepare_columns(job);
    job.bands = forced_workers ? forced_workers : hq_worker_count(s.h, processor_count());
    pool().run(job);
}

// What the processor offers beyond the x86-64 base, for the faster paths chosen at run time over a
// plain one. Each is asked of the processor once. Header only, so the decoders and the hashing that
// are built alone (the fuzz targets) need nothing more.
#pragma once

// OS_CPU_KERNELS: this compiler builds kernels for those features (each function marked with its
// target), with the intrinsics included.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define OS_CPU_KERNELS 1

inline bool os_cpu_has_ssse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
inline bool os_cpu_has_avx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
inline bool os_cpu_has_clmul() {
    static const bool has = __builtin_cpu_supports("pclmul");
    return has;
}
#else
inline bool os_cpu_has_ssse3() { return false; }
inline bool os_cpu_has_avx2() { return false; }
inline bool os_cpu_has_clmul() { return false; }
#endif

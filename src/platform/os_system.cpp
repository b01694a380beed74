#include "platform/os_system.h"

#include <cpuid.h>
#include <malloc.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>

#include "platform/os_backend.h"

int os_processor_count() {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? int(n) : 1;
}

uint64_t os_available_memory() {
    // MemAvailable counts what can be had without swapping, which is what a cache budget wants.
    if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        unsigned long long kb = 0;
        bool found = false;
        while (std::fgets(line, sizeof line, f)) {
            if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
                found = true;
                break;
            }
        }
        std::fclose(f);
        if (found) return uint64_t(kb) * 1024;
    }
    long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    if (pages > 0 && size > 0) return uint64_t(pages) * uint64_t(size);
    return 0;
}

bool os_cpu_has_mmx() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    return (d & (1u << 23)) != 0;
}

uint32_t os_locale_id() { return 1041; }

void os_screen_size(int* width, int* height) { os_backend_active()->screen_size(width, height); }

void os_keep_freed_memory() {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 25);
}

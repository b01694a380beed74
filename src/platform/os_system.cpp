/*
 * Answers questions about the machine from sysconf, /proc, /sys and CPUID, and passes screen
 * questions to the active backend. Two backend hooks are optional: without them the virtual screen
 * is built from the screen size, and removability is read from the host.
 */
#include "platform/os_system.h"

#include <cpuid.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>

#include "platform/os_backend.h"
#include "platform/os_files.h"

int os_processor_count() {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 on failure, so callers get at least 1.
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
    // Reached when /proc/meminfo cannot be opened or has no such line; 0 means neither source
    // answered.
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

os_rect os_virtual_screen() {
    const os_backend* b = os_backend_active();
    if (b->virtual_screen) return b->virtual_screen();
    int w = 0, h = 0;
    b->screen_size(&w, &h);
    return {0, 0, w, h};
}

bool os_medium_removable_on_host(const std::string& host) {
    struct statvfs vfs;
    if (host.empty() || ::statvfs(host.c_str(), &vfs) != 0) return false;
    // A read-only mount counts as removable whatever its device says.
    if (vfs.f_flag & ST_RDONLY) return true;
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return false;
    // The block device's "removable" flag; a partition has it on its disk, one level up.
    std::string dev = "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    // The device entry is a symlink and ".." is resolved from its target, so a partition reaches
    // its disk's folder. With no block device neither file opens.
    for (const char* file : {"/removable", "/../removable"}) {
        if (std::FILE* f = std::fopen((dev + file).c_str(), "r")) {
            int c = std::fgetc(f);
            std::fclose(f);
            return c == '1';
        }
    }
    return false;
}

bool os_medium_removable(std::string_view path) {
    const os_backend* b = os_backend_active();
    std::string host = os_host_path(path);
    if (b->medium_removable) return !host.empty() && b->medium_removable(host);
    return os_medium_removable_on_host(host);
}

void os_keep_freed_memory() {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // Blocks under 32 MiB come from the heap, where freeing keeps them: a 1920 x 1080 picture at 4
    // bytes a pixel takes 8,294,400 bytes.
    mallopt(M_MMAP_THRESHOLD, 1 << 25);
}

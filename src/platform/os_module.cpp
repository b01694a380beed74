/*
 * Turns a bare file name into a dlopen handle kept in a process-wide list, then looks entry points
 * up in it. One mutex covers a whole lookup, loading included, so two threads that ask for the
 * same file load it once. A failed load stays in the list with its reason and answers later
 * requests without another dlopen.
 */
#include "platform/os_module.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <vector>

namespace {

struct loaded_module {
    std::string file;
    void* handle = nullptr;  // null: it could not be loaded, for the reason in error
    std::string error;
};

std::mutex modules_lock;
std::vector<loaded_module> modules;

std::string program_folder() {
    char exe[PATH_MAX];
    // readlink writes no terminating zero, so the string takes its length from n; when the link
    // cannot be read the folder becomes ".".
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    const std::string path = n > 0 ? std::string(exe, std::size_t(n)) : std::string();
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Call with modules_lock held. The reference lasts only until the next emplace_back, which may
// move the elements.
loaded_module& module_of(const char* file) {
    for (loaded_module& m : modules)
        if (m.file == file) return m;
    loaded_module& m = modules.emplace_back();
    m.file = file;
    const std::string path = program_folder() + "/" + file;
    m.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m.handle) {
        const char* why = ::dlerror();
        m.error = why ? why : path + ": cannot be loaded";
    }
    return m;
}

}  // namespace

void* os_module_entry(const char* file, const char* entry, std::string* why) {
    std::lock_guard lock(modules_lock);
    const loaded_module& m = module_of(file);
    if (!m.handle) {
        *why = m.error;
        return nullptr;
    }
    void* found = ::dlsym(m.handle, entry);
    if (!found) *why = std::string(file) + " has no entry point " + entry;
    return found;
}

const void* os_module_table(const void* linked, const char* file, const char* entry, const char* part) {
    if (linked) return linked;
    std::string why;
    using table_fn = const void* (*)();
    auto get = reinterpret_cast<table_fn>(os_module_entry(file, entry, &why));
    const void* table = get ? get() : nullptr;
    if (!table) std::fprintf(stderr, "brivel: %s cannot be loaded: %s\n", part, why.c_str());
    return table;
}
